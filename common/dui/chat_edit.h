// SChatEdit ("chatedit"): a read-only rich chat view. Lines are appended as chat markup
// (chat_markup.h) and kept as paragraphs, each with its own text layout, stacked with a
// running y offset: an append lays out only the paragraph it writes to, and painting
// visits only the paragraphs inside the visible band, so an append costs the same with
// 10 or 500 lines. Word wrap, inner margins ("inset" l,t,r,b), a vertical scroll bar
// ("sbSkin"), and the view follows the end after every append.
//
// Dragging it with the left button moves the window like a caption ("dragMove" 0 turns
// that off); a click on a link opens its target. "scrollBar" 0 makes a view that never
// scrolls (a row of a list, say): no bar, no width kept for one, and the wheel goes on
// to the parent.
#pragma once

#include <QHash>
#include <QTextCharFormat>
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

  // Paragraph layouts done so far (each append adds one; a width change adds one per
  // paragraph).
  int GetLayoutCount() const { return layout_count_; }
  // Paragraphs drawn by the last paint.
  int GetLastPaintedCount() const { return last_painted_; }
  // Called after every paint of the view (a benchmark's probe); empty: none.
  void SetOnPainted(std::function<void()> on_painted) { on_painted_ = std::move(on_painted); }

 protected:
  void LayoutChildren() override;
  void OnPaint(QPainter& painter) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Paragraph {
    std::unique_ptr<QTextDocument> doc;
    std::vector<std::pair<int, ChatCharFormat>> formats;  // start position, format
    int length = 0;
    int top = 0;
    int height = 0;
  };

  void Clear();
  Paragraph& AddParagraph();
  void InsertRuns(Paragraph& paragraph, const std::vector<ChatRun>& runs);
  void LayoutParagraph(Paragraph& paragraph);
  void RelayoutFrom(size_t first);
  void UpdateScrollRange();
  QRect TextArea() const;
  int TextWidth() const;
  QTextCharFormat ToCharFormat(const ChatCharFormat& format);
  QString LinkAt(const QPoint& pos) const;
  int Dpi() const;

  std::vector<Paragraph> paragraphs_;
  ChatCharFormat end_format_;
  bool end_format_set_ = false;
  QMargins inset_;
  SScrollBar* scroll_;
  int text_width_ = -1;
  int layout_count_ = 0;
  int last_painted_ = 0;
  bool drag_move_ = true;
  bool scroll_bar_ = true;
  QString pressed_link_;
  QHash<QString, QString> resolved_faces_;
  std::function<void()> on_painted_;
};

}  // namespace qr::dui
