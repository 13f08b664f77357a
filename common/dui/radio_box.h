// Radio button ("radio"): a round mark followed by the text. A click checks it, unchecks
// the radio buttons beside it (the same parent) and fires kClick; "checked" sets it. It
// takes the keyboard focus and then shows a focus frame around its text. A skin, when
// given, is the background and is drawn in the control's state.
#pragma once

#include "common/dui/window.h"

namespace qr::dui {

class SRadioBox : public SWindow {
 public:
  explicit SRadioBox(QWidget* parent = nullptr);

  bool SetAttribute(const QString& name, const QString& value) override;
  bool IsChecked() const { return checked_; }
  // Checking unchecks the siblings; fires nothing.
  void SetCheck(bool checked);

 protected:
  void OnPaint(QPainter& painter) override;
  void FireClick() override;
  QSize sizeHint() const override;
  // Whether the focus frame is drawn while the button has the focus.
  virtual bool DrawsFocusRect() const { return true; }

 private:
  QRect MarkRect() const;
  QRect TextRect() const;

  bool checked_ = false;
};

}  // namespace qr::dui
