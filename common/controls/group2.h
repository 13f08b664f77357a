// SGroup2 ("group2"): a group box whose frame is drawn only when "groupborder" is
// non-zero; the text sits in a gap at the top, 20 pixels in from the sides.
#pragma once

#include "common/dui/group.h"

namespace qr::controls {

class SGroup2 : public dui::SGroup {
 public:
  explicit SGroup2(QWidget* parent = nullptr);
  bool SetAttribute(const QString& name, const QString& value) override;
  int GetGroupBorder() const { return border_; }

 protected:
  void OnPaint(QPainter& painter) override;

 private:
  int border_ = 0;
};

}  // namespace qr::controls
