/*
 * Image buttons click on the mouse or on Space. SButton adds tab focus, centred text, a drawn face
 * when it has no skin, and a padded size hint.
 */
#include "common/dui/button.h"

#include <QKeyEvent>
#include <QPainter>

namespace qr::dui {

SImageButton::SImageButton(QWidget* parent) : SWindow(parent) {
  SetClickable(true);
  setFocusPolicy(Qt::NoFocus);
  // The hover attribute makes Qt repaint on enter and leave, so the hover state shows.
  setAttribute(Qt::WA_Hover, true);
}

bool SImageButton::SetAttribute(const QString& name, const QString& value) {
  if (name == u"animate") return true;
  return SWindow::SetAttribute(name, value);
}

void SImageButton::keyPressEvent(QKeyEvent* event) {
  // Auto-repeated Space presses fall through to the base class, so holding the key clicks once.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    FireClick();
    return;
  }
  SWindow::keyPressEvent(event);
}

SButton::SButton(QWidget* parent) : SImageButton(parent) {
  setFocusPolicy(Qt::TabFocus);
  SetAttribute(QStringLiteral("align"), QStringLiteral("center"));
}

void SButton::DrawBackground(QPainter& painter) {
  if (GetSkin()) {
    SImageButton::DrawBackground(painter);
    return;
  }
  static constexpr QRgb kFaces[] = {0xffe9ebee, 0xffdde1e6, 0xffc9ced6, 0xfff3f4f6};
  const int state = DrawState();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(state == kStateDisabled ? 0xffd5d8dc : 0xffaab0b8));
  painter.setBrush(QColor(kFaces[state]));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

QSize SButton::sizeHint() const {
  // The hint is at least 60x24, plus padding: a 40x20 hint becomes 60x24, then 76x30.
  return SImageButton::sizeHint().expandedTo(QSize(60, 24)) + QSize(16, 6);
}

}  // namespace qr::dui
