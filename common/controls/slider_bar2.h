// SSliderBar2 ("sliderbar2"): a slider whose wheel runs the other way round and at its own
// speed: each notch away from the user lowers the value by "scrollSpeed" (default 1), each
// notch towards the user raises it, and the new position is notified like any move by the
// user. Releasing the left button also gives the slider the focus.
#pragma once

#include "common/dui/slider.h"

namespace qr::controls {

class SSliderBar2 : public dui::SSliderBar {
 public:
  explicit SSliderBar2(QWidget* parent = nullptr);
  bool SetAttribute(const QString& name, const QString& value) override;
  int GetScrollSpeed() const { return scroll_speed_; }

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int scroll_speed_ = 1;
};

}  // namespace qr::controls
