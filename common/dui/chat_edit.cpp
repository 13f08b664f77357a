#include "common/dui/chat_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QWheelEvent>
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
  scroll_->SetOnChanged([this](int) { update(); });
  setCursor(Qt::ArrowCursor);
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

QTextCharFormat SChatEdit::ToCharFormat(const ChatCharFormat& format) {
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
  end_format_set_ = false;
  AddParagraph();
  LayoutParagraph(paragraphs_.back());
}

SChatEdit::Paragraph& SChatEdit::AddParagraph() {
  Paragraph p;
  p.doc = std::make_unique<QTextDocument>();
  p.doc->setUndoRedoEnabled(false);
  p.doc->setDocumentMargin(0);
  p.doc->setDefaultFont(font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  p.doc->setDefaultTextOption(option);
  if (!paragraphs_.empty()) p.top = paragraphs_.back().top + paragraphs_.back().height;
  paragraphs_.push_back(std::move(p));
  return paragraphs_.back();
}

void SChatEdit::InsertRuns(Paragraph& paragraph, const std::vector<ChatRun>& runs) {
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
      paragraph.formats.emplace_back(paragraph.length, run.format);
      cursor.insertImage(picture);
      paragraph.length += 1;
      continue;
    }
    if (run.text.isEmpty()) continue;
    QString text = run.text;
    text.replace(u'\n', QChar::LineSeparator);  // a line break inside the paragraph
    paragraph.formats.emplace_back(paragraph.length, run.format);
    cursor.insertText(text, format);
    paragraph.length += static_cast<int>(text.size());
  }
}

void SChatEdit::LayoutParagraph(Paragraph& paragraph) {
  paragraph.doc->setTextWidth(TextWidth());
  paragraph.height = static_cast<int>(std::ceil(paragraph.doc->size().height()));
  ++layout_count_;
}

void SChatEdit::RelayoutFrom(size_t first) {
  for (size_t i = first; i < paragraphs_.size(); ++i) {
    Paragraph& p = paragraphs_[i];
    p.top = i == 0 ? 0 : paragraphs_[i - 1].top + paragraphs_[i - 1].height;
    LayoutParagraph(p);
  }
}

bool SChatEdit::AppendFormatText(const QString& markup, bool new_line, bool /*can_undo*/) {
  const ChatCharFormat base = GetEndFormat();
  const auto runs = ParseChatMarkup(markup, base, Dpi());
  if (!runs) return false;
  if (new_line) AddParagraph();
  Paragraph& paragraph = paragraphs_.back();
  InsertRuns(paragraph, *runs);
  LayoutParagraph(paragraph);
  for (auto it = runs->rbegin(); it != runs->rend(); ++it) {
    if (it->text.isEmpty() && it->image.isEmpty()) continue;
    end_format_ = it->format;
    end_format_set_ = true;
    break;
  }
  UpdateScrollRange();
  ScrollToEnd();
  update();
  return true;
}

void SChatEdit::SetWindowText(const QString& text) {
  Clear();
  if (!text.isEmpty()) {
    const ChatCharFormat format = DefaultFormat();
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) AddParagraph();
      InsertRuns(paragraphs_.back(), {ChatRun{lines[i], format, {}}});
      LayoutParagraph(paragraphs_.back());
    }
  }
  UpdateScrollRange();
  ScrollToEnd();
  update();
}

QString SChatEdit::GetWindowText() const {
  QStringList lines;
  for (const Paragraph& p : paragraphs_) lines.append(p.doc->toPlainText());
  return lines.join(u'\n');
}

QString SChatEdit::GetParagraphText(int paragraph) const {
  if (paragraph < 0 || paragraph >= GetParagraphCount()) return {};
  return paragraphs_[paragraph].doc->toPlainText();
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
  QTextCursor cursor(p.doc.get());
  cursor.setPosition(position + 1);  // the format of the character before the cursor
  return cursor.charFormat();
}

QRect SChatEdit::GetParagraphRect(int paragraph) const {
  if (paragraph < 0 || paragraph >= GetParagraphCount()) return {};
  const Paragraph& p = paragraphs_[paragraph];
  return QRect(0, p.top, TextWidth(), p.height);
}

int SChatEdit::GetContentHeight() const {
  return paragraphs_.empty() ? 0 : paragraphs_.back().top + paragraphs_.back().height;
}

int SChatEdit::GetScrollPos() const { return scroll_->GetValue(); }

int SChatEdit::GetScrollMax() const { return scroll_->GetMax(); }

void SChatEdit::UpdateScrollRange() {
  const int page = std::max(0, TextArea().height());
  // Without a scroll bar the view never scrolls: it shows its text from the top.
  scroll_->SetRange(scroll_bar_ ? GetContentHeight() - page : 0, page);
  scroll_->SetLineStep(QFontMetrics(font()).height());
}

void SChatEdit::ScrollToEnd() { scroll_->SetValue(scroll_->GetMax()); }

bool SChatEdit::ScrollByWheel(int delta) {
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
  const bool at_end = scroll_->GetValue() >= scroll_->GetMax();
  if (TextWidth() != text_width_) {
    // A new width wraps every paragraph differently; appends never get here.
    text_width_ = TextWidth();
    RelayoutFrom(0);
  }
  UpdateScrollRange();
  if (at_end) ScrollToEnd();
}

void SChatEdit::OnPaint(QPainter& painter) {
  const QRect area = TextArea();
  last_painted_ = 0;
  if (area.isEmpty()) return;
  painter.save();
  painter.setClipRect(area);
  const int y = scroll_->GetValue();
  const int bottom = y + area.height();
  // The first paragraph whose bottom lies below the top of the visible band.
  auto it = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), y,
                             [](int top, const Paragraph& p) { return top < p.top + p.height; });
  for (; it != paragraphs_.end() && it->top < bottom; ++it) {
    painter.save();
    painter.translate(area.left(), area.top() + it->top - y);
    const QRectF visible(0, std::max(0, y - it->top), area.width(),
                         std::min(it->height, bottom - it->top));
    it->doc->drawContents(&painter, visible);
    painter.restore();
    ++last_painted_;
  }
  painter.restore();
  if (on_painted_) on_painted_();
}

QString SChatEdit::LinkAt(const QPoint& pos) const {
  const QRect area = TextArea();
  if (!area.contains(pos)) return {};
  const int y = pos.y() - area.top() + scroll_->GetValue();
  for (const Paragraph& p : paragraphs_) {
    if (y < p.top || y >= p.top + p.height) continue;
    return p.doc->documentLayout()->anchorAt(QPointF(pos.x() - area.left(), y - p.top));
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
    for (Paragraph& p : paragraphs_) p.doc->setDefaultFont(font());
    resolved_faces_.remove(QString());
  }
  SWindow::changeEvent(event);
}

}  // namespace qr::dui
