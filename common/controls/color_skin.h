// SScolorSkin ("colorskin"): a skin of plain colours, one per state (normal, hover,
// pushed, disabled), or one colour for every state when solid. Reading "bSolid" makes
// the colour strips from the values read so far, so it comes last in the element.
#pragma once

#include <QColor>
#include <QImage>

#include "common/dui/skin.h"

namespace qr::controls {

class SScolorSkin : public dui::ISkinObj {
 public:
  bool SetAttribute(const QString& name, const QString& value) override;
  void Draw(QPainter& painter, const QRect& rect, int state, int alpha = 255) const override;
  int GetStates() const override { return 4; }
  QSize GetSkinSize() const override { return QSize(width_, height_); }

  bool HasStrips() const { return has_strips_; }
  const QImage& GetStrips() const { return strips_; }
  const QColor& GetColor(int state) const { return colors_[state]; }
  bool IsSolid() const { return solid_; }

 private:
  void BuildStrips();

  // Opaque, as the colours of the original numeric form (top byte 0) look on screen.
  QColor colors_[4] = {QColor(0xee, 0xee, 0xee), QColor(0xd6, 0xd6, 0xd6),
                       QColor(0xee, 0xee, 0xee), QColor(0xe0, 0xe0, 0xe0)};
  int width_ = 0;
  int height_ = 0;
  bool solid_ = false;
  bool has_strips_ = false;
  QImage strips_;
};

}  // namespace qr::controls
