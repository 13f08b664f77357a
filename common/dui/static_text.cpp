/*
 * Two display-only controls, both transparent to mouse events so clicks reach the widget below.
 * SImageWnd paints a pixmap stretched over its rect or, without one, the skin frame chosen by
 * state_.
 */
#include "common/dui/static_text.h"

#include <QPainter>

#include "common/dui/attr.h"
#include "common/dui/skin_imglist.h"

namespace qr::dui {

SStatic::SStatic(QWidget* parent) : SWindow(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

SImageWnd::SImageWnd(QWidget* parent) : SWindow(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

bool SImageWnd::SetAttribute(const QString& name, const QString& value) {
  // Both names set the skin frame; it is drawn only while no pixmap is set.
  if (name == u"state" || name == u"iconIndex") {
    state_ = ParseInt(value);
    update();
    return true;
  }
  if (name == u"src") {
    SetImage(LoadSkinImage(value));
    return true;
  }
  return SWindow::SetAttribute(name, value);
}

void SImageWnd::SetImage(const QPixmap& image) {
  image_ = image;
  updateGeometry();
  update();
}

QSize SImageWnd::sizeHint() const {
  // A pixmap's own size wins over the skin-based hint, so layouts that use the hint show it
  // unscaled.
  return image_.isNull() ? SWindow::sizeHint() : image_.size();
}

void SImageWnd::DrawBackground(QPainter& painter) {
  if (!image_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), image_);
  } else if (GetSkin()) {
    GetSkin()->Draw(painter, rect(), state_);
  }
}

}  // namespace qr::dui
