// Static text ("text") and image ("img"): they show something and let the mouse through
// to what lies below (a caption, usually), unless "msgTransparent" is 0.
#pragma once

#include <QPixmap>

#include "common/dui/window.h"

namespace qr::dui {

class SStatic : public SWindow {
 public:
  explicit SStatic(QWidget* parent = nullptr);
};

class SImageWnd : public SWindow {
 public:
  explicit SImageWnd(QWidget* parent = nullptr);

  // "state": the skin frame drawn; "src": a named image instead of a skin.
  bool SetAttribute(const QString& name, const QString& value) override;
  // A picture loaded at run time (avatars); a null pixmap goes back to the skin.
  void SetImage(const QPixmap& image);
  const QPixmap& GetImage() const { return image_; }
  QSize sizeHint() const override;

 protected:
  void DrawBackground(QPainter& painter) override;
  bool FillsBackground() const override { return false; }  // the picture, not the colour

 private:
  QPixmap image_;
  int state_ = 0;
};

}  // namespace qr::dui
