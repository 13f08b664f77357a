/*
 * Paints a group box. The caption sits in a strip 20 pixels in from each side, aligned by the text
 * flags. A clip keeps the frame 5 pixels clear of the caption. With a non-zero "groupborder", two
 * rounded outlines are drawn in the two line colours, and the caption is drawn last, after the
 * clip is dropped.
 */
#include "common/controls/group2.h"

#include <QPainter>
#include <QPainterPath>

#include "common/dui/attr.h"

namespace qr::controls {
namespace {

// Outline of a rectangle whose right and bottom edges are exclusive.
QRectF Outline(const QRect& r) {
  // The half-pixel inset centres 1-pixel pens on pixels while antialiasing is off. Example:
  // QRect(0,0,10,10) becomes (0.5, 0.5, 9, 9).
  return QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1.0, r.height() - 1.0);
}

}  // namespace

SGroup2::SGroup2(QWidget* parent) : dui::SGroup(parent) {}

bool SGroup2::SetAttribute(const QString& name, const QString& value) {
  if (name != u"groupborder") return dui::SGroup::SetAttribute(name, value);
  border_ = dui::ParseInt(value);
  update();
  return true;
}

void SGroup2::OnPaint(QPainter& painter) {
  const QRect client = rect();
  const QString text = GetWindowText();
  const QFontMetrics metrics(font());
  const int text_height = text.isEmpty() ? 0 : metrics.height();
  const int text_width = metrics.horizontalAdvance(text);

  QRect text_rect(client.left() + 20, client.top(), client.width() - 40, text_height + 2);
  const int align = TextFlags() & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignHCenter) {
    // Example: a 290-pixel strip with 90 pixels of text moves the left edge in by 100, centring
    // the text.
    text_rect.setLeft(text_rect.left() + (text_rect.width() - text_width) / 2);
  } else if (align & Qt::AlignRight) {
    text_rect.setLeft(text_rect.left() + text_rect.width() - text_width);
  }
  text_rect.setWidth(text_width);

  painter.save();
  if (!text.isEmpty()) {  // the frame must not cross the text
    // A QPainterPath fills odd-even by default, so the caption's box, which lies inside the client
    // rect, is cut out of the allowed area.
    QPainterPath allowed;
    allowed.addRect(client);
    allowed.addRect(text_rect.adjusted(-5, -5, 5, 5));
    painter.setClipPath(allowed);
  }
  if (border_ != 0) {
    QRect frame = client;
    // The top edge comes down to the middle of the text; the bottom edge stays inside.
    if (!text.isEmpty()) frame.setTop(frame.top() + text_height / 2);
    frame.adjust(1, 1, -1, 0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(LineColor1());
    painter.drawRoundedRect(Outline(frame), Round(), Round());
    painter.setPen(LineColor2());
    // The second outline is one pixel further out on the left, top and right, and one pixel up at
    // the bottom.
    painter.drawRoundedRect(Outline(frame.adjusted(-1, -1, 1, -1)), Round(), Round());
  }
  painter.restore();
  if (!text.isEmpty()) {
    painter.setFont(font());
    painter.setPen(GetTextColor(DrawState()));
    painter.drawText(text_rect, Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
}

}  // namespace qr::controls
