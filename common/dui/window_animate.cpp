/*
 * Fades a window in from zero to the opacity it had on entry, and with AW_CENTER grows a centred
 * mask from 1x1 to full size. A nested event loop, ticked every 15 ms, keeps events flowing while
 * the call blocks. A QPointer ends the loop and the call if the window is destroyed meanwhile.
 */
#include "common/dui/window_animate.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace qr::dui {

void AnimateWindow(QWidget* window, int duration_ms, uint32_t flags) {
  if (!window) return;
  QPointer<QWidget> guard(window);
  const bool from_centre = (flags & AW_CENTER) != 0;
  const qreal final_opacity = window->windowOpacity();
  const auto apply = [&](qreal progress) {
    window->setWindowOpacity(final_opacity * progress);
    if (!from_centre) return;
    const QSize full = window->size();
    // Example: a 200x100 window at progress 0.5 gets a 100x50 mask at (50,25); max(1, ...) keeps
    // the mask non-empty at progress 0.
    const int w = std::max(1, static_cast<int>(full.width() * progress));
    const int h = std::max(1, static_cast<int>(full.height() * progress));
    window->setMask(QRegion((full.width() - w) / 2, (full.height() - h) / 2, w, h));
  };
  if (duration_ms > 0) {
    apply(0.0);
    window->show();
    QEventLoop loop;
    QTimer tick;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      if (!guard) {
        loop.quit();
        return;
      }
      const qreal progress = std::min<qreal>(1.0, static_cast<qreal>(clock.elapsed()) / duration_ms);
      apply(progress);
      if (progress >= 1.0) loop.quit();
    });
    tick.start(15);
    loop.exec();
    if (!guard) return;  // destroyed while it opened
  }
  // A duration of zero or less skips the animation and only shows the window.
  window->clearMask();
  window->setWindowOpacity(final_opacity);
  window->show();
}

}  // namespace qr::dui
