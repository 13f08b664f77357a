/*
 * Implements the image-list skin: attributes load an image and say how it is cut into equal
 * frames, and drawing copies one frame into a target rectangle, stretched, tiled or as a
 * nine-grid. GetSkinSize gives the frame size that FrameRect uses to place each frame.
 */
#include "common/dui/skin_imglist.h"

#include <QPainter>
#include <qdrawutil.h>

#include "common/dui/app.h"
#include "common/dui/attr.h"

namespace qr::dui {

QPixmap LoadSkinImage(const QString& src) {
  // Without an application object the value is taken as a plain file path.
  if (SApplication* app = SApplication::Instance()) return app->LoadPixmap(src);
  return QPixmap(src);
}

bool SSkinImgList::SetAttribute(const QString& name, const QString& value) {
  if (name == u"src") {
    image_ = LoadSkinImage(value);
  } else if (name == u"states") {
    // SetStates keeps the count at 1 or more, so the frame divisions below never divide by zero.
    SetStates(ParseInt(value));
  } else if (name == u"vertical") {
    vertical_ = ParseBool(value);
  } else if (name == u"tile") {
    tile_ = ParseBool(value);
  } else if (name == u"margin") {
    margin_ = ParseMargins(value);
  } else {
    return ISkinObj::SetAttribute(name, value);
  }
  return true;
}

QSize SSkinImgList::GetSkinSize() const {
  if (image_.isNull()) return {};
  // A horizontal image 120x30 with 4 states gives 30x30 frames; integer division drops any
  // leftover pixels.
  return vertical_ ? QSize(image_.width(), image_.height() / states_)
                   : QSize(image_.width() / states_, image_.height());
}

QRect SSkinImgList::FrameRect(int frame) const {
  if (image_.isNull() || frame < 0 || frame >= states_) return {};
  const QSize size = GetSkinSize();
  return vertical_ ? QRect(QPoint(0, frame * size.height()), size)
                   : QRect(QPoint(frame * size.width(), 0), size);
}

void SSkinImgList::DrawFrame(QPainter& painter, const QRect& rect, int frame, int alpha) const {
  const QRect source = FrameRect(frame);
  if (source.isEmpty() || rect.isEmpty()) return;
  OpacityScope opacity(painter, alpha);
  if (!margin_.isNull()) {
    // The frame is copied first so the nine-grid reads only its own borders; the margins serve as
    // both source and target borders, so the corners keep their pixel size.
    const QPixmap part = image_.copy(source);
    qDrawBorderPixmap(&painter, rect, margin_, part, part.rect(), margin_,
                      tile_ ? QTileRules(Qt::RepeatTile) : QTileRules());
  } else if (tile_) {
    painter.drawTiledPixmap(rect, image_.copy(source));
  } else {
    painter.drawPixmap(rect, image_, source);
  }
}

void SSkinImgList::Draw(QPainter& painter, const QRect& rect, int state, int alpha) const {
  // A state past the last frame draws frame 0, so a two-frame image shows its normal frame when
  // disabled (3); a negative state reaches FrameRect and draws nothing.
  DrawFrame(painter, rect, state < states_ ? state : 0, alpha);
}

}  // namespace qr::dui
