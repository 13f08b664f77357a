#include "common/dui/chat_edit.h"

#include <QPaintEvent>

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "common/dui/app.h"
#include "common/dui/attr.h"
#include "common/dui/caption.h"
#include "common/dui/font.h"
#include "common/dui/host_wnd.h"
#include "common/dui/scroll_bar.h"
#include "common/dui/skin_imglist.h"
#include "common/dui/skin_scrollbar.h"

namespace qr::dui {

SChatEdit::SChatEdit(QWidget* parent)
    : SWindow(parent), scroll_(new SScrollBar(Qt::Vertical, this)) {
  scroll_->SetOnChanged([this](int) {
    if (!in_paint_) update();
  });
  setCursor(Qt::ArrowCursor);
  frame_timer_.setSingleShot(true);
  frame_timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&frame_timer_, &QTimer::timeout, this, [this] { FlushFrame(); });
  Clear();
}

SChatEdit::~SChatEdit() = default;

bool SChatEdit::SetAttribute(const QString& name, const QString& value) {
  if (name == u"inset") {
    inset_ = ParseMargins(value);
    LayoutChildren();
  } else if (name == u"sbSkin") {
    SApplication* app = SApplication::Instance();
    scroll_->SetSkin(std::dynamic_pointer_cast<SSkinScrollbar>(app ? app->GetSkin(value) : nullptr));
    LayoutChildren();
  } else if (name == u"dragMove") {
    drag_move_ = ParseBool(value);
  } else if (name == u"scrollBar") {
    scroll_bar_ = ParseBool(value);
    LayoutChildren();
  } else if (name == u"colorBkgnd") {
    if (!SWindow::SetAttribute(name, value)) return false;
    DropPictures();  // drawn over the old colour
  } else {
    return SWindow::SetAttribute(name, value);
  }
  return true;
}

int SChatEdit::Dpi() const { return logicalDpiY(); }

ChatCharFormat SChatEdit::DefaultFormat() const {
  ChatCharFormat format;
  const QFont f = font();
  format.face = f.family();
  const int pixels = f.pixelSize() > 0 ? f.pixelSize()
                                       : static_cast<int>(std::lround(f.pointSizeF() * Dpi() / 72.0));
  format.height_twips = ChatCharFormat::TwipsFromPixels(pixels, Dpi());
  format.bold = f.bold();
  format.italic = f.italic();
  format.color = GetTextColor(kStateNormal);
  return format;
}

ChatCharFormat SChatEdit::GetEndFormat() const {
  return end_format_set_ ? end_format_ : DefaultFormat();
}

QRect SChatEdit::TextArea() const {
  QRect area = ChildArea().marginsRemoved(inset_);
  if (scroll_bar_) area.setRight(area.right() - scroll_->IdealWidth());
  return area;
}

int SChatEdit::TextWidth() const { return std::max(1, TextArea().width()); }

QTextCharFormat SChatEdit::ToCharFormat(const ChatCharFormat& format) const {
  QString& family = resolved_faces_[format.face];
  if (family.isEmpty()) family = format.face.isEmpty() ? font().family() : ResolveFontFace(format.face);
  QFont f(family);
  f.setPixelSize(format.PixelHeight(Dpi()));
  f.setBold(format.bold);
  f.setItalic(format.italic);
  f.setUnderline(format.underline);
  f.setStrikeOut(format.strike);
  QTextCharFormat out;
  out.setFont(f, QTextCharFormat::FontPropertiesAll);
  out.setForeground(format.color);
  if (!format.link.isEmpty()) {
    out.setAnchor(true);
    out.setAnchorHref(format.link);
  }
  return out;
}

void SChatEdit::Clear() {
  paragraphs_.clear();
  top_base_ = 0;
  end_format_set_ = false;
  AddParagraph();
}

SChatEdit::Paragraph& SChatEdit::AddParagraph() {
  Paragraph p;
  if (!paragraphs_.empty()) p.top = paragraphs_.back().top + paragraphs_.back().height;
  else p.top = top_base_;
  p.height = paragraphs_.empty() ? 0 : EstimatedHeight();
  paragraphs_.push_back(std::move(p));
  return paragraphs_.back();
}

// An unseen line is taken to measure what the last line laid out did (at first, one line
// of the view's font): lines of a chat are alike.
int SChatEdit::EstimatedHeight() const {
  return typical_height_ > 0 ? typical_height_ : QFontMetrics(font()).height();
}

void SChatEdit::AddRuns(Paragraph& paragraph, const std::vector<ChatRun>& runs) {
  for (const ChatRun& run : runs) {
    if (run.image.isEmpty() ? run.text.isEmpty() : LoadSkinImage(run.image).isNull()) continue;
    paragraph.formats.emplace_back(paragraph.length, run.format);
    paragraph.length += run.image.isEmpty() ? static_cast<int>(run.text.size()) : 1;
  }
  if (paragraph.doc) {
    InsertRuns(paragraph, runs);
  } else {
    paragraph.runs.insert(paragraph.runs.end(), runs.begin(), runs.end());
  }
  paragraph.laid_out_width = -1;
}

void SChatEdit::InsertRuns(Paragraph& paragraph, const std::vector<ChatRun>& runs) const {
  QTextCursor cursor(paragraph.doc.get());
  cursor.movePosition(QTextCursor::End);
  for (const ChatRun& run : runs) {
    const QTextCharFormat format = ToCharFormat(run.format);
    if (!run.image.isEmpty()) {
      QPixmap image = LoadSkinImage(run.image);
      if (image.isNull()) continue;
      const int height = run.format.PixelHeight(Dpi()) + 4;
      image = image.scaledToHeight(height, Qt::SmoothTransformation);
      paragraph.doc->addResource(QTextDocument::ImageResource, QUrl(run.image), image);
      QTextImageFormat picture;
      picture.merge(format);
      picture.setName(run.image);
      picture.setWidth(image.width());
      picture.setHeight(image.height());
      cursor.insertImage(picture);
      continue;
    }
    if (run.text.isEmpty()) continue;
    QString text = run.text;
    text.replace(u'\n', QChar::LineSeparator);  // a line break inside the paragraph
    cursor.insertText(text, format);
  }
}

QTextDocument& SChatEdit::Document(const Paragraph& paragraph) const {
  if (!paragraph.doc) {
    auto& p = const_cast<Paragraph&>(paragraph);
    p.doc = std::make_unique<QTextDocument>();
    p.doc->setUndoRedoEnabled(false);
    p.doc->setDocumentMargin(0);
    p.doc->setDefaultFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.doc->setDefaultTextOption(option);
    InsertRuns(p, p.runs);
    p.runs.clear();
    p.runs.shrink_to_fit();
  }
  return *paragraph.doc;
}

bool SChatEdit::EnsureLaidOut(size_t i) const {
  Paragraph& p = paragraphs_[i];
  const int width = TextWidth();
  if (p.laid_out_width == width) return false;
  QTextDocument& doc = Document(p);
  doc.setTextWidth(width);
  p.laid_out_width = width;
  if (!p.image.isNull()) {
    p.image = QPixmap();  // drawn for the old layout
    if (images_ > 0) --images_;
  }
  ++layout_count_;
  const int height = static_cast<int>(std::ceil(doc.size().height()));
  if (p.length > 0) typical_height_ = height;
  const int change = height - p.height;
  if (change == 0) return false;
  p.height = height;
  for (size_t j = i + 1; j < paragraphs_.size(); ++j) paragraphs_[j].top += change;
  return true;
}

void SChatEdit::DropPictures() {
  for (Paragraph& p : paragraphs_) p.image = QPixmap();
  images_ = 0;
}

void SChatEdit::InvalidateLayouts() {
  for (Paragraph& p : paragraphs_) p.laid_out_width = -1;
}

void SChatEdit::LayOutVisible() {
  const int page = std::max(0, TextArea().height());
  // Laying out changes heights and so the band; a few rounds settle it (each round lays
  // out at least one paragraph more, and the band holds a screenful).
  for (int round = 0; round < 64; ++round) {
    UpdateScrollRange();
    if (follow_end_) scroll_->SetValue(scroll_->GetMax());
    const int y = scroll_->GetValue();
    const int bottom = y + std::max(page, 1);
    bool changed = false;
    auto it = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), y,
                               [this](int top, const Paragraph& p) { return top < Top(p) + p.height; });
    for (size_t i = static_cast<size_t>(it - paragraphs_.begin()); i < paragraphs_.size(); ++i) {
      if (Top(paragraphs_[i]) >= bottom) break;
      if (EnsureLaidOut(i)) changed = true;
    }
    if (!changed) break;
  }
}

void SChatEdit::ScheduleFrame() {
  if (frame_timer_.isActive()) return;
  const QScreen* shown_on = screen();
  const double hz = shown_on && shown_on->refreshRate() > 1 ? shown_on->refreshRate() : 60.0;
  // A frame whose painting takes long (a loaded machine, a slow display) waits three times
  // that, so painting never takes more than a third of the window thread from the rest.
  const int interval = std::clamp(std::max(static_cast<int>(std::ceil(1000.0 / hz)), 3 * paint_ms_), 1, 100);
  const qint64 since = since_frame_.isValid() ? since_frame_.elapsed() : interval;
  frame_timer_.start(static_cast<int>(std::max<qint64>(0, interval - since)));
}

void SChatEdit::FlushFrame() {
  frame_timer_.stop();
  since_frame_.restart();
  frame_pending_paint_ = true;
  LayOutVisible();
  follow_end_ = false;
  update();
}

bool SChatEdit::AppendFormatText(const QString& markup, bool new_line, bool /*can_undo*/) {
  const ChatCharFormat base = GetEndFormat();
  const auto runs = ParseChatMarkup(markup, base, Dpi());
  if (!runs) return false;
  if (new_line) AddParagraph();
  Paragraph& paragraph = paragraphs_.back();
  AddRuns(paragraph, *runs);
  if (paragraph.height == 0) paragraph.height = EstimatedHeight();
  for (auto it = runs->rbegin(); it != runs->rend(); ++it) {
    if (it->text.isEmpty() && it->image.isEmpty()) continue;
    end_format_ = it->format;
    end_format_set_ = true;
    break;
  }
  follow_end_ = true;
  ScheduleFrame();
  return true;
}

void SChatEdit::RemoveFirstParagraphs(int count) {
  if (count <= 0) return;
  SyncScroll();
  const bool at_end = follow_end_ || scroll_->GetValue() >= scroll_->GetMax();
  const int old_pos = scroll_->GetValue();
  int removed = GetContentHeight();
  if (static_cast<size_t>(count) >= paragraphs_.size()) {
    Clear();
  } else {
    removed = Top(paragraphs_[static_cast<size_t>(count)]);
    paragraphs_.erase(paragraphs_.begin(), paragraphs_.begin() + count);
    top_base_ = paragraphs_.front().top;
  }
  UpdateScrollRange();
  if (at_end) {
    follow_end_ = true;
  } else {
    // A reader scrolled up keeps the lines they were reading where they were.
    scroll_->SetValue(old_pos - removed);
  }
  ScheduleFrame();
}

void SChatEdit::SetWindowText(const QString& text) {
  Clear();
  if (!text.isEmpty()) {
    const ChatCharFormat format = DefaultFormat();
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) AddParagraph();
      AddRuns(paragraphs_.back(), {ChatRun{lines[i], format, {}}});
    }
  }
  follow_end_ = true;
  ScheduleFrame();
}

QString SChatEdit::GetWindowText() const {
  QStringList lines;
  for (const Paragraph& p : paragraphs_) lines.append(Document(p).toPlainText());
  return lines.join(u'\n');
}

QString SChatEdit::GetParagraphText(int paragraph) const {
  if (paragraph < 0 || paragraph >= GetParagraphCount()) return {};
  return Document(paragraphs_[paragraph]).toPlainText();
}

std::optional<ChatCharFormat> SChatEdit::GetFormatAt(int paragraph, int position) const {
  if (paragraph < 0 || paragraph >= GetParagraphCount()) return std::nullopt;
  const Paragraph& p = paragraphs_[paragraph];
  if (position < 0 || position >= p.length) return std::nullopt;
  std::optional<ChatCharFormat> found;
  for (const auto& [start, format] : p.formats) {
    if (start > position) break;
    found = format;
  }
  return found;
}

QTextCharFormat SChatEdit::GetCharFormatAt(int paragraph, int position) const {
  if (paragraph < 0 || paragraph >= GetParagraphCount()) return {};
  const Paragraph& p = paragraphs_[paragraph];
  if (position < 0 || position >= p.length) return {};
  QTextCursor cursor(&Document(p));
  cursor.setPosition(position + 1);  // the format of the character before the cursor
  return cursor.charFormat();
}

QRect SChatEdit::GetParagraphRect(int paragraph) const {
  if (paragraph < 0 || paragraph >= GetParagraphCount()) return {};
  EnsureLaidOut(static_cast<size_t>(paragraph));
  const Paragraph& p = paragraphs_[paragraph];
  return QRect(0, Top(p), TextWidth(), p.height);
}

int SChatEdit::GetContentHeight() const {
  return paragraphs_.empty() ? 0 : Top(paragraphs_.back()) + paragraphs_.back().height;
}

// A pending frame's scrolling counts as done for a reader.
int SChatEdit::GetScrollPos() const {
  SyncScroll();
  return follow_end_ ? scroll_->GetMax() : scroll_->GetValue();
}

int SChatEdit::GetScrollMax() const {
  SyncScroll();
  return scroll_->GetMax();
}

void SChatEdit::SyncScroll() const {
  const bool at_end = scroll_->GetValue() >= scroll_->GetMax();
  const int page = std::max(0, TextArea().height());
  scroll_->SetRange(scroll_bar_ ? GetContentHeight() - page : 0, page);
  if (at_end) scroll_->SetValue(scroll_->GetMax());
}

void SChatEdit::UpdateScrollRange() {
  const int page = std::max(0, TextArea().height());
  // Without a scroll bar the view never scrolls: it shows its text from the top.
  scroll_->SetRange(scroll_bar_ ? GetContentHeight() - page : 0, page);
  scroll_->SetLineStep(QFontMetrics(font()).height());
}

void SChatEdit::ScrollToEnd() {
  follow_end_ = true;
  UpdateScrollRange();
  scroll_->SetValue(scroll_->GetMax());
}

bool SChatEdit::ScrollByWheel(int delta) {
  if (follow_end_) FlushFrame();  // the wheel starts from what the screen shows
  SyncScroll();
  if (scroll_->GetMax() <= 0 || delta == 0) return false;
  const int step = 3 * QFontMetrics(font()).height();
  scroll_->SetValue(scroll_->GetValue() - delta * step / 120);
  return true;
}

void SChatEdit::LayoutChildren() {
  SWindow::LayoutChildren();
  const QRect area = ChildArea();
  const int bar = scroll_->IdealWidth();
  scroll_->setGeometry(area.right() - bar + 1, area.top(), bar, area.height());
  scroll_->setVisible(scroll_bar_);
  const bool at_end = follow_end_ || scroll_->GetValue() >= scroll_->GetMax();
  if (TextWidth() != text_width_) {
    // A new width wraps every paragraph differently: each is laid out again when seen.
    text_width_ = TextWidth();
    InvalidateLayouts();
  }
  follow_end_ = at_end;
  LayOutVisible();
  if (at_end) ScrollToEnd();
}

void SChatEdit::paintEvent(QPaintEvent* event) {
  // Laying out while painting may move the scroll position. This paint already shows the
  // new position, and the bar, when it lies inside the painted region, is painted right
  // after the view: neither asks for another pass (which would paint the view again).
  const QRect bar = scroll_->geometry();
  in_paint_ = true;
  scroll_->HoldPaints(event->region().intersected(bar) == QRegion(bar));
  SWindow::paintEvent(event);
  scroll_->HoldPaints(false);
  in_paint_ = false;
}

void SChatEdit::OnPaint(QPainter& painter) {
  const QRect area = TextArea();
  last_painted_ = 0;
  if (area.isEmpty()) return;
  if (follow_end_ || frame_timer_.isActive()) {
    // Painted before the frame was due (a resize, an expose): it is due now.
    frame_timer_.stop();
    LayOutVisible();
    follow_end_ = false;
  } else {
    LayOutVisible();  // the band scrolled to may hold lines not seen before
  }
  painter.save();
  painter.setClipRect(area);
  const int y = scroll_->GetValue();
  const int bottom = y + area.height();
  // The first paragraph whose bottom lies below the top of the visible band.
  auto it = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), y,
                             [this](int top, const Paragraph& p) { return top < Top(p) + p.height; });
  ++paint_serial_;
  const qreal ratio = devicePixelRatioF();
  // Over an opaque background colour a line's picture is drawn on that colour, so putting
  // it on the screen is a copy rather than a blend.
  const QColor ground = GetBackgroundColor();
  const bool on_ground = ground.isValid() && ground.alpha() == 255 && GetAlpha() == 255;
  for (; it != paragraphs_.end() && Top(*it) < bottom; ++it) {
    const int top = Top(*it);
    Paragraph& p = *it;
    if (p.image.isNull() && p.height > 0) {
      // Drawn once into a picture of its own: a line shaped and rasterised at every frame
      // would cost a raid's window thread most of its time.
      p.image = QPixmap(QSize(area.width(), p.height) * ratio);
      p.image.setDevicePixelRatio(ratio);
      p.image.fill(on_ground ? ground : QColor(Qt::transparent));
      QPainter image_painter(&p.image);
      Document(p).drawContents(&image_painter);
      ++images_;
    }
    p.painted_serial = paint_serial_;
    const int from = std::max(0, y - top);
    const int rows = std::min(p.height, bottom - top) - from;
    if (rows > 0 && !p.image.isNull()) {
      painter.drawPixmap(QPointF(area.left(), area.top() + top - y + from), p.image,
                         QRectF(0, from * ratio, area.width() * ratio, rows * ratio));
    }
    ++last_painted_;
  }
  painter.restore();
  // Pictures of lines no longer on the screen go once they outnumber those that are.
  if (images_ > 2 * static_cast<size_t>(last_painted_) + 16) {
    images_ = 0;
    for (Paragraph& p : paragraphs_) {
      if (p.image.isNull()) continue;
      if (p.painted_serial == paint_serial_) {
        ++images_;
      } else {
        p.image = QPixmap();
      }
    }
  }
  if (frame_pending_paint_) {
    // From the frame's start to here: its layout, the painting beneath the view and its own.
    frame_pending_paint_ = false;
    paint_ms_ = static_cast<int>(since_frame_.elapsed());
  }
  if (on_painted_) on_painted_();
}

QString SChatEdit::LinkAt(const QPoint& pos) const {
  const QRect area = TextArea();
  if (!area.contains(pos)) return {};
  const int y = pos.y() - area.top() + scroll_->GetValue();
  for (const Paragraph& p : paragraphs_) {
    if (y < Top(p) || y >= Top(p) + p.height) continue;
    return Document(p).documentLayout()->anchorAt(QPointF(pos.x() - area.left(), y - Top(p)));
  }
  return {};
}

void SChatEdit::wheelEvent(QWheelEvent* event) {
  if (!ScrollByWheel(event->angleDelta().y())) event->ignore();
}

void SChatEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pressed_link_ = LinkAt(event->position().toPoint());
  if (pressed_link_.isEmpty() && drag_move_) StartCaptionMove(this, event->globalPosition().toPoint());
}

void SChatEdit::mouseMoveEvent(QMouseEvent* event) {
  if (SHostWnd* host = GetHost()) host->FollowMove(event->globalPosition().toPoint());
  setCursor(LinkAt(event->position().toPoint()).isEmpty() ? Qt::ArrowCursor
                                                          : Qt::PointingHandCursor);
}

void SChatEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (SHostWnd* host = GetHost()) host->EndMove();
  if (event->button() == Qt::LeftButton && !pressed_link_.isEmpty() &&
      LinkAt(event->position().toPoint()) == pressed_link_)
    QDesktopServices::openUrl(QUrl(pressed_link_));
  pressed_link_.clear();
}

void SChatEdit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    for (Paragraph& p : paragraphs_)
      if (p.doc) p.doc->setDefaultFont(font());
    resolved_faces_.remove(QString());
    InvalidateLayouts();
  }
  SWindow::changeEvent(event);
}

}  // namespace qr::dui
