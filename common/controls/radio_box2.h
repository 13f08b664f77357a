// SRadioBox2 ("radio2"): a radio button without a focus frame, sized by its skin when it
// has one, whose skin is drawn before the stock painting in frame 2 while checked or
// pressed, 1 while hovered and 0 otherwise.
#pragma once

#include "common/dui/radio_box.h"

namespace qr::controls {

class SRadioBox2 : public dui::SRadioBox {
 public:
  explicit SRadioBox2(QWidget* parent = nullptr) : dui::SRadioBox(parent) {}

  // The skin frame for the current state.
  int SkinFrame() const;

 protected:
  void DrawBackground(QPainter& painter) override;
  QSize sizeHint() const override;
  bool DrawsFocusRect() const override { return false; }
};

}  // namespace qr::controls
