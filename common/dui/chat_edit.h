// SChatEdit ("chatedit"): a read-only rich chat view. Lines are appended as chat markup
// (chat_markup.h) and kept as paragraphs stacked with a running y offset. It works at the
// screen's pace: an append parses its line and keeps the runs; a paragraph gets its text
// document and layout only when it is painted or measured, so a line that scrolls past
// unseen is never laid out or shaped (until then its height is an estimate), and the
// view repaints at most once per refresh of the screen however many lines arrived.
// Painting visits only the paragraphs inside the visible band; dropping the oldest
// paragraphs costs the paragraphs dropped. Word wrap, inner margins ("inset" l,t,r,b), a
// vertical scroll bar ("sbSkin"), and the view follows the end after every append.
//
// Dragging it with the left button moves the window like a caption ("dragMove" 0 turns
// that off); a click on a link opens its target. "scrollBar" 0 makes a view that never
// scrolls (a row of a list, say): no bar, no width kept for one, and the wheel goes on
// to the parent.
#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QHash>
#include <QTextCharFormat>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/dui/chat_markup.h"
#include "common/dui/window.h"

class QTextDocument;

namespace qr::dui {

class SScrollBar;

class SChatEdit : public SWindow {
 public:
  explicit SChatEdit(QWidget* parent = nullptr);
  ~SChatEdit() override;

  bool SetAttribute(const QString& name, const QString& value) override;

  // Appends `markup` at the end, in a new paragraph when `new_line` is set (a line break
  // before the text). The end-of-text format is the base. Markup that does not parse
  // inserts nothing, not even the line break, and returns false. Undo is not kept.
  bool AppendFormatText(const QString& markup, bool new_line, bool can_undo = false);
  // Removes the `count` oldest paragraphs (all of them at most; the view keeps one,
  // empty, as a fresh view does). A view scrolled away from the end keeps showing the
  // same lines.
  void RemoveFirstParagraphs(int count);
  // "" empties the view; other text becomes plain text in the default format.
  void SetWindowText(const QString& text) override;
  // The plain text, paragraphs joined by LF.
  QString GetWindowText() const override;

  int GetParagraphCount() const { return static_cast<int>(paragraphs_.size()); }
  QString GetParagraphText(int paragraph) const;
  // The format of the character at `position` of a paragraph, as given and as rendered.
  std::optional<ChatCharFormat> GetFormatAt(int paragraph, int position) const;
  QTextCharFormat GetCharFormatAt(int paragraph, int position) const;
  // The format the next append starts from.
  ChatCharFormat GetEndFormat() const;
  // The format of a fresh view: the control's font and text colour.
  ChatCharFormat DefaultFormat() const;

  // Top and height of a paragraph in content coordinates.
  QRect GetParagraphRect(int paragraph) const;
  int GetContentHeight() const;
  int GetScrollPos() const;
  int GetScrollMax() const;
  void ScrollToEnd();
  // Wheel delta in 1/120 notches; false when there is nothing to scroll.
  bool ScrollByWheel(int delta);

  // Paragraph layouts done so far (a paragraph is laid out when first painted or
  // measured, and again after a change of width, font or text).
  int GetLayoutCount() const { return layout_count_; }
  // Lays out and paints now what a pending frame would (tests; the view does it itself
  // at the screen's pace).
  void FlushFrame();
  // Paragraphs drawn by the last paint.
  int GetLastPaintedCount() const { return last_painted_; }
  // Called after every paint of the view (a benchmark's probe); empty: none.
  void SetOnPainted(std::function<void()> on_painted) { on_painted_ = std::move(on_painted); }

 protected:
  void LayoutChildren() override;
  void paintEvent(QPaintEvent* event) override;
  void OnPaint(QPainter& painter) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Paragraph {
    std::vector<ChatRun> runs;           // the text until the document is made
    std::unique_ptr<QTextDocument> doc;  // made when first needed
    std::vector<std::pair<int, ChatCharFormat>> formats;  // start position, format
    int length = 0;
    int64_t top = 0;   // from the first paragraph ever added; see top_base_
    int height = 0;    // an estimate until laid out
    int laid_out_width = -1;  // -1: not laid out (or changed since)
    QPixmap image;            // the laid-out text, drawn once; null until painted
    uint64_t painted_serial = 0;
  };

  void Clear();
  Paragraph& AddParagraph();
  void AddRuns(Paragraph& paragraph, const std::vector<ChatRun>& runs);
  void InsertRuns(Paragraph& paragraph, const std::vector<ChatRun>& runs) const;
  QTextDocument& Document(const Paragraph& paragraph) const;
  // Lays out paragraph i at the current width when it is not; moves the ones below by
  // the change of its height. True when its height changed.
  bool EnsureLaidOut(size_t i) const;
  void InvalidateLayouts();
  // Forgets the lines' pictures (they are drawn again when next painted).
  void DropPictures();
  // Lays out the paragraphs in the visible band (at the end when following it).
  void LayOutVisible();
  int Top(const Paragraph& paragraph) const { return static_cast<int>(paragraph.top - top_base_); }
  int EstimatedHeight() const;
  // A paint at the next refresh of the screen (at once when the last one is older).
  void ScheduleFrame();
  void UpdateScrollRange();
  // After layouts made by readers (GetParagraphRect and friends): the scroll range again,
  // still at the end when it was there.
  void SyncScroll() const;
  QRect TextArea() const;
  int TextWidth() const;
  QTextCharFormat ToCharFormat(const ChatCharFormat& format) const;
  QString LinkAt(const QPoint& pos) const;
  int Dpi() const;

  // Mutable: reading a paragraph's text or rectangle makes its document or layout.
  mutable std::deque<Paragraph> paragraphs_;
  mutable int64_t top_base_ = 0;  // top of paragraphs_.front()
  bool follow_end_ = true;        // an append since the last frame: show the end
  QTimer frame_timer_;
  QElapsedTimer since_frame_;
  ChatCharFormat end_format_;
  bool end_format_set_ = false;
  QMargins inset_;
  SScrollBar* scroll_;
  int text_width_ = -1;
  mutable int layout_count_ = 0;
  mutable int typical_height_ = 0;  // of the last line laid out
  mutable size_t images_ = 0;       // paragraphs holding a picture (about)
  uint64_t paint_serial_ = 0;
  int paint_ms_ = 0;                  // what the last frame took to paint
  bool frame_pending_paint_ = false;
  bool in_paint_ = false;  // a frame's update() awaits its paint
  int last_painted_ = 0;
  bool drag_move_ = true;
  bool scroll_bar_ = true;
  QString pressed_link_;
  mutable QHash<QString, QString> resolved_faces_;
  std::function<void()> on_painted_;
};

}  // namespace qr::dui
