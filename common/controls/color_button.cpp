/*
 * Draws a button as nothing but a pixmap filled with one colour, stretched over the button.
 * SetAttribute parses "btncolor" and passes it to SetColor, which stores it, refills the swatch
 * and schedules a repaint. The swatch is created at the widget's size once that size is known;
 * OnPaint builds it if it is still missing.
 */
#include "common/controls/color_button.h"

#include <QPainter>

#include "common/dui/attr.h"

namespace qr::controls {

SColorButton::SColorButton(QWidget* parent) : dui::SButton(parent) {}

bool SColorButton::SetAttribute(const QString& name, const QString& value) {
  if (name != u"btncolor") return dui::SButton::SetAttribute(name, value);
  const auto color = dui::ParseColor(value);
  if (!color) return false;
  SetColor(*color);
  return true;
}

void SColorButton::SetColor(const QColor& color) {
  color_ = color;
  BuildSwatch();
  update();
}

void SColorButton::BuildSwatch() {
  // The pixmap is sized only once. After a resize the old pixmap is stretched to the new rect by
  // drawPixmap.
  if (swatch_.isNull()) swatch_ = QPixmap(rect().size());
  if (swatch_.isNull()) return;  // no size yet: built at the first paint
  swatch_.fill(color_);
}

// Left empty so the base button's background never shows around or under the swatch.
void SColorButton::DrawBackground(QPainter& /*painter*/) {}

void SColorButton::OnPaint(QPainter& painter) {
  if (swatch_.isNull()) BuildSwatch();
  if (swatch_.isNull()) return;
  painter.setOpacity(1.0);
  painter.drawPixmap(rect(), swatch_);
}

}  // namespace qr::controls
