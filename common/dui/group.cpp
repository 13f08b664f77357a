/*
 * Paints a group box as two rounded outlines, one pixel apart, with the title set into a gap in
 * the top edge. The attributes only store the line colours and the radius, then repaint.
 */
#include "common/dui/group.h"

#include <QPainter>
#include <QPainterPath>

#include "common/dui/attr.h"

namespace qr::dui {

SGroup::SGroup(QWidget* parent) : SWindow(parent) {}

bool SGroup::SetAttribute(const QString& name, const QString& value) {
  if (name == u"colorLine1" || name == u"colorLine2") {
    const auto color = ParseColor(value);
    // An unparsable colour refuses the attribute and keeps the old colour.
    if (!color) return false;
    (name == u"colorLine1" ? line1_ : line2_) = *color;
  } else if (name == u"round") {
    // A negative radius becomes 0, which gives square corners.
    round_ = std::max(0, ParseInt(value));
  } else {
    return SWindow::SetAttribute(name, value);
  }
  update();
  return true;
}

void SGroup::OnPaint(QPainter& painter) {
  const QString text = GetWindowText();
  const QFontMetrics metrics(font());
  const int text_height = text.isEmpty() ? 0 : metrics.height();
  const QRect text_rect(10, 0, metrics.horizontalAdvance(text) + 8, text_height);
  painter.save();
  if (!text.isEmpty()) {
    QPainterPath clip;
    clip.addRect(rect());
    clip.addRect(text_rect);
    painter.setClipPath(clip);  // odd-even fill: the gap around the text is left out
  }
  // The top edge runs through the middle of the text: with a 16-pixel text height the frame starts
  // at y=8, and without text it starts at 0.
  QRect frame = rect().adjusted(0, text_height / 2, -1, -1);
  painter.setPen(line1_);
  painter.drawRoundedRect(frame.adjusted(0, 0, -1, -1), round_, round_);
  painter.setPen(line2_);
  // The second line is offset one pixel right and down from the first, which gives the etched
  // double line.
  painter.drawRoundedRect(frame.adjusted(1, 1, 0, 0), round_, round_);
  // Restored before the text is drawn, so the clip does not hide it.
  painter.restore();
  if (!text.isEmpty()) {
    painter.setFont(font());
    painter.setPen(GetTextColor(DrawState()));
    painter.drawText(text_rect, Qt::AlignCenter, text);
  }
}

}  // namespace qr::dui
