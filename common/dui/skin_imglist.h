// Image-list skin: one image cut into equal frames, one frame per state. With "margin"
// (tag "imgframe") each frame is drawn as a nine-grid so its borders keep their size.
#pragma once

#include <QMargins>
#include <QPixmap>

#include "common/dui/skin.h"

namespace qr::dui {

class SSkinImgList : public ISkinObj {
 public:
  // Attributes: src (named image "png:ID" or package path), states (frames, default 1),
  // vertical (frames stacked top to bottom), margin (nine-grid borders), tile (0/1).
  bool SetAttribute(const QString& name, const QString& value) override;

  void Draw(QPainter& painter, const QRect& rect, int state, int alpha = 255) const override;
  int GetStates() const override { return states_; }
  QSize GetSkinSize() const override;

  void SetImage(const QPixmap& image) { image_ = image; }
  const QPixmap& GetImage() const { return image_; }
  void SetStates(int states) { states_ = std::max(1, states); }
  bool IsVertical() const { return vertical_; }

  // The frame's area in the image; empty when the frame does not exist.
  QRect FrameRect(int frame) const;
  // Draws one frame stretched (or nine-gridded) into `rect`; nothing for a missing frame.
  void DrawFrame(QPainter& painter, const QRect& rect, int frame, int alpha) const;

 private:
  QPixmap image_;
  int states_ = 1;
  bool vertical_ = false;
  bool tile_ = false;
  QMargins margin_;
};

// Loads the image a skin names: a named resource of the application's providers, or a
// file when no application exists (tests) or the value has no type prefix.
QPixmap LoadSkinImage(const QString& src);

}  // namespace qr::dui
