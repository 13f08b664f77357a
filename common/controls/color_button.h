// SColorButton ("colorbtn"): a push button that shows nothing but a swatch of its colour
// ("btncolor"), stretched over the whole button. A click is a normal button click.
#pragma once

#include <QPixmap>

#include "common/dui/button.h"

namespace qr::controls {

class SColorButton : public dui::SButton {
 public:
  explicit SColorButton(QWidget* parent = nullptr);

  // "btncolor": an empty or unreadable colour is rejected and the colour stays.
  bool SetAttribute(const QString& name, const QString& value) override;
  // Stores the colour, paints the swatch again and repaints.
  void SetColor(const QColor& color);
  const QColor& GetColor() const { return color_; }

 protected:
  void DrawBackground(QPainter& painter) override;
  void OnPaint(QPainter& painter) override;

 private:
  void BuildSwatch();

  QColor color_{0xff, 0xff, 0xff};
  QPixmap swatch_;  // made at the client size the first time it is needed
};

}  // namespace qr::controls
