// Push buttons. SImageButton ("imgbtn") draws its skin in the states normal, hover,
// pushed and disabled, with its text on top; SButton ("button") draws a plain face of
// its own when it has no skin. A click fires EventType::kClick.
#pragma once

#include "common/dui/window.h"

namespace qr::dui {

class SImageButton : public SWindow {
 public:
  explicit SImageButton(QWidget* parent = nullptr);
  // "animate" is accepted for layouts that ask for it; state changes are immediate.
  bool SetAttribute(const QString& name, const QString& value) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class SButton : public SImageButton {
 public:
  explicit SButton(QWidget* parent = nullptr);

 protected:
  void DrawBackground(QPainter& painter) override;
  // Without a skin the face is a rounded rectangle over what lies beneath.
  bool FillsBackground() const override { return GetSkin() != nullptr; }
  QSize sizeHint() const override;
};

}  // namespace qr::dui
