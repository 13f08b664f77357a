/*
 * Radio button control. SetCheck keeps at most one checked SRadioBox among the children of a
 * parent, and FireClick checks before firing the base click. OnPaint draws a circle at the left,
 * filled when checked, then the text and an optional dotted focus frame.
 */
#include "common/dui/radio_box.h"

#include <QPainter>

#include "common/dui/attr.h"
#include "common/dui/events.h"

namespace qr::dui {
namespace {

constexpr int kMarkSize = 14;
constexpr int kMarkGap = 6;

}  // namespace

SRadioBox::SRadioBox(QWidget* parent) : SWindow(parent) {
  SetClickable(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover, true);
}

bool SRadioBox::SetAttribute(const QString& name, const QString& value) {
  if (name == u"checked") {
    SetCheck(ParseBool(value));
    return true;
  }
  return SWindow::SetAttribute(name, value);
}

void SRadioBox::SetCheck(bool checked) {
  if (checked) {
    // Siblings are cleared directly rather than through SetCheck, so there is no recursion. A
    // control with no parent has no group.
    for (QObject* sibling : parent() ? parent()->children() : QObjectList()) {
      auto* radio = dynamic_cast<SRadioBox*>(sibling);
      if (radio && radio != this && radio->checked_) {
        radio->checked_ = false;
        radio->update();
      }
    }
  }
  if (checked_ == checked) return;
  checked_ = checked;
  update();
}

void SRadioBox::FireClick() {
  SetCheck(true);
  SWindow::FireClick();
}

QRect SRadioBox::MarkRect() const {
  const QRect area = ChildArea();
  // The mark is kMarkSize - 2 = 12 px square, inset by 1 px and centred vertically in the content
  // area.
  return QRect(area.left() + 1, area.center().y() - kMarkSize / 2 + 1, kMarkSize - 2, kMarkSize - 2);
}

QRect SRadioBox::TextRect() const {
  QRect area = ChildArea();
  area.setLeft(area.left() + kMarkSize + kMarkGap);
  return area;
}

void SRadioBox::OnPaint(QPainter& painter) {
  const int state = DrawState();
  const QColor ink = GetTextColor(state);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ink, 1.2));
  painter.setBrush(Qt::NoBrush);
  const QRectF mark = QRectF(MarkRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawEllipse(mark);
  if (checked_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // The dot is the outline shrunk by 3 px on each side and filled with the text colour.
    painter.drawEllipse(mark.adjusted(3, 3, -3, -3));
  }
  const QRect text = TextRect();
  DrawWindowText(painter, text, state);
  if (DrawsFocusRect() && hasFocus()) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ink, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    const QRect used = painter.fontMetrics().boundingRect(text, TextFlags(), GetWindowText());
    // The frame fits the text as drawn, not the whole text area, and is clipped so its edges stay
    // inside the widget.
    painter.drawRect(used.adjusted(-1, -1, 0, 0).intersected(rect().adjusted(0, 0, -1, -1)));
  }
}

QSize SRadioBox::sizeHint() const {
  const QSize text = fontMetrics().size(0, GetWindowText());
  // The height is never less than the mark size, so the mark is not cut off.
  return QSize(kMarkSize + kMarkGap + text.width(), std::max(kMarkSize, text.height()));
}

}  // namespace qr::dui
