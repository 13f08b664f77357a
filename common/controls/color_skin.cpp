/*
 * Reads four state colours, a width, a height and "bSolid" into a skin. When "bSolid" is read, one
 * image is built holding a strip per state, or one strip when solid. Draw copies the whole image
 * when solid, or else the strip for the state, into the target rect at the given alpha.
 */
#include "common/controls/color_skin.h"

#include <QPainter>

#include "common/dui/attr.h"

namespace qr::controls {
namespace {

constexpr const char16_t* kColorNames[] = {u"colorNormal", u"colorHover", u"colorDown",
                                           u"colorDisable"};

}  // namespace

bool SScolorSkin::SetAttribute(const QString& name, const QString& value) {
  for (int i = 0; i < 4; ++i) {
    // Index i of kColorNames is the state: 0 normal, 1 hover, 2 down, 3 disabled.
    if (name != QStringView(kColorNames[i])) continue;
    const auto color = dui::ParseColor(value);
    if (!color) return false;  // an empty value keeps the colour
    colors_[i] = *color;
    return true;
  }
  if (name == u"width") {
    width_ = dui::ParseInt(value);
  } else if (name == u"height") {
    height_ = dui::ParseInt(value);
  } else if (name == u"bSolid") {
    solid_ = value != u"0";
    BuildStrips();
  } else {
    return dui::ISkinObj::SetAttribute(name, value);
  }
  return true;
}

void SScolorSkin::BuildStrips() {
  has_strips_ = true;
  const int w = std::max(0, width_), h = std::max(0, height_);
  strips_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  if (strips_.isNull()) return;  // size 0: a bitmap that shows nothing
  // Example: with w = 40 and not solid, the strips start at x = 0, 10, 20 and 30, and each later
  // one overdraws the rest. The image ends up as four 10-pixel columns in state order.
  const int n = solid_ ? 1 : 4;
  QPainter painter(&strips_);
  // Each strip runs to the right edge; the later ones paint over the earlier.
  for (int i = 0; i < n; ++i) {
    const int x = i * (w / n);
    painter.fillRect(QRect(x, 0, w - x, h), colors_[i]);
  }
}

void SScolorSkin::Draw(QPainter& painter, const QRect& rect, int state, int alpha) const {
  if (!has_strips_ || strips_.isNull() || rect.isEmpty()) return;
  dui::OpacityScope opacity(painter, alpha);
  if (solid_) {
    painter.drawImage(rect, strips_);
    return;
  }
  if (state < 0 || state > 3) return;
  // Example: for a 40-pixel image in state 2, the strip is 10 wide and the source rect starts at x
  // = 20.
  const int strip = strips_.width() / 4;
  if (strip <= 0) return;
  painter.drawImage(rect, strips_, QRect(state * strip, 0, strip, strips_.height()));
}

}  // namespace qr::controls
