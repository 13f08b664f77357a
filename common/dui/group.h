// Group box ("group"): a rounded frame with the text in a gap of its top edge. The frame
// is two lines, "colorLine1" and "colorLine2" (an etched look), with corner radius
// "round".
#pragma once

#include "common/dui/window.h"

namespace qr::dui {

class SGroup : public SWindow {
 public:
  explicit SGroup(QWidget* parent = nullptr);

  bool SetAttribute(const QString& name, const QString& value) override;
  const QColor& LineColor1() const { return line1_; }
  const QColor& LineColor2() const { return line2_; }
  int Round() const { return round_; }

 protected:
  void OnPaint(QPainter& painter) override;

 private:
  QColor line1_{0xb4, 0xb9, 0xc1};
  QColor line2_{0xff, 0xff, 0xff};
  int round_ = 4;
};

}  // namespace qr::dui
