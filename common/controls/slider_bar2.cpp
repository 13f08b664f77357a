/*
 * A slider bar whose wheel moves the value by "scrollSpeed" per notch, clamps it to the range, and
 * fires a position-changed event only when the value really changes. A left-button release also
 * gives it focus.
 */
#include "common/controls/slider_bar2.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

#include "common/dui/events.h"

namespace qr::controls {

SSliderBar2::SSliderBar2(QWidget* parent) : dui::SSliderBar(parent) {}

bool SSliderBar2::SetAttribute(const QString& name, const QString& value) {
  if (name == u"scrollSpeed") {
    bool ok = false;
    // A value that is not a whole number is rejected, and the speed stays.
    const int speed = value.trimmed().toInt(&ok);
    if (!ok) return false;
    scroll_speed_ = speed;
    return true;
  }
  return dui::SSliderBar::SetAttribute(name, value);
}

void SSliderBar2::wheelEvent(QWheelEvent* event) {
  // One notch is 120 units of angle delta. Smaller deltas divide to 0 and are ignored, so the
  // event can pass to the parent.
  const int notches = event->angleDelta().y() / 120;
  if (notches == 0) {
    event->ignore();
    return;
  }
  // 64-bit so a large speed cannot overflow before the value is clamped to the range.
  const long long wanted = static_cast<long long>(GetValue()) - static_cast<long long>(notches) * scroll_speed_;
  const int value = static_cast<int>(std::clamp<long long>(wanted, GetMin(), GetMax()));
  // At the edge of the range the clamp returns the same value, so no event fires.
  if (value == GetValue()) return;
  SetValue(value);
  dui::SEvent changed{dui::EventType::kPosChanged};
  // The event carries the value as read back after SetValue.
  changed.pos = GetValue();
  FireEvent(changed);
}

void SSliderBar2::mouseReleaseEvent(QMouseEvent* event) {
  dui::SSliderBar::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
}

}  // namespace qr::controls
