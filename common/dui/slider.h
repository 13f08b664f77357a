// Horizontal slider ("sliderbar"): range "min"-"max", position "value". The user moves it
// by clicking the rail, dragging the thumb, the wheel or the arrow keys; every position
// the user sets fires kPosChanged. Skins: "thumbSkin" (states normal, hover, pushed,
// disabled), "railSkin" and "posSkin" (the part of the rail left of the thumb).
#pragma once

#include "common/dui/window.h"

namespace qr::dui {

class SSliderBar : public SWindow {
 public:
  explicit SSliderBar(QWidget* parent = nullptr);

  bool SetAttribute(const QString& name, const QString& value) override;

  int GetValue() const { return value_; }
  // Does not fire kPosChanged: only the user's moves do.
  void SetValue(int value);
  void SetRange(int min, int max);
  int GetMin() const { return min_; }
  int GetMax() const { return max_; }

  QRect ThumbRect() const;

 protected:
  void OnPaint(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QSize sizeHint() const override;

 private:
  QSize ThumbSize() const;
  QRect RailRect() const;
  int ValueAt(int x) const;
  void MoveByUser(int value);

  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  SkinPtr thumb_skin_;
  SkinPtr rail_skin_;
  SkinPtr pos_skin_;
  bool dragging_ = false;
  bool thumb_hot_ = false;
};

}  // namespace qr::dui
