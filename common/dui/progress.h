// Progress bar ("progress"): range "min"-"max", position "value"; "bkgndSkin" and
// "posSkin" draw the rail and the done part; "showPercent" writes the percentage on it.
#pragma once

#include "common/dui/window.h"

namespace qr::dui {

class SProgress : public SWindow {
 public:
  explicit SProgress(QWidget* parent = nullptr);

  bool SetAttribute(const QString& name, const QString& value) override;
  void SetValue(int value);
  int GetValue() const { return value_; }
  void SetRange(int min, int max);
  // 0-100 of the range.
  int GetPercent() const;

 protected:
  void OnPaint(QPainter& painter) override;
  QSize sizeHint() const override { return QSize(120, 12); }

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  bool show_percent_ = false;
  SkinPtr bkgnd_skin_;
  SkinPtr pos_skin_;
};

}  // namespace qr::dui
