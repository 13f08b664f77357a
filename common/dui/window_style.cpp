/*
 * Changes a top-level window's type, flags, show state and opacity. When the native window exists,
 * flag changes go to it directly through overrideWindowFlags and QWindow::setFlags. Otherwise
 * setWindowFlags is used, and a window that was visible is shown again because that call hides it.
 * The queries read windowFlags, so they report the last value set.
 */
#include "common/dui/window_style.h"

#include <QWidget>
#include <QWindow>
#include <cmath>

namespace qr::dui {
namespace {

// Changes flags on the live native window: QWidget::setWindowFlags would hide the
// window and create it again.
void ChangeFlags(QWidget* window, Qt::WindowFlags flags, bool on) {
  Qt::WindowFlags next = window->windowFlags();
  next.setFlag(Qt::WindowType(flags.toInt()), on);
  // An unchanged flag set returns before any native call.
  if (next == window->windowFlags()) return;
  QWindow* native = window->windowHandle();
  // Updating in place needs both a handle and the created state; without them the widget path
  // below applies.
  if (native && window->testAttribute(Qt::WA_WState_Created)) {
    window->overrideWindowFlags(next);
    native->setFlags(next);
  } else {
    // setWindowFlags hides the widget, so its earlier visibility is restored afterwards.
    const bool visible = window->isVisible();
    window->setWindowFlags(next);
    if (visible) window->show();
  }
}

}  // namespace

void ApplyShowCommand(QWidget* window, int command) {
  switch (command) {
    case SW_HIDE:
      window->hide();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      window->showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      window->showMaximized();
      break;
    case SW_SHOWNOACTIVATE:
      // The attribute is set only around this show, so later shows activate the window as usual.
      window->setAttribute(Qt::WA_ShowWithoutActivating, true);
      window->show();
      window->setAttribute(Qt::WA_ShowWithoutActivating, false);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      window->showNormal();
      window->raise();
      break;
    // Any other command, SW_SHOW included, is a plain show.
    default:
      window->show();
      break;
  }
}

void SetToolWindowStyle(QWidget* window, bool tool) {
  // Qt::Tool is a window type, not a flag bit: switch between it and a plain window.
  Qt::WindowFlags flags = window->windowFlags() & ~Qt::WindowType_Mask;
  flags |= tool ? Qt::Tool : Qt::Window;
  if (flags == window->windowFlags()) return;
  QWindow* native = window->windowHandle();
  if (native && window->testAttribute(Qt::WA_WState_Created)) {
    window->overrideWindowFlags(flags);
    native->setFlags(flags);
  } else {
    const bool visible = window->isVisible();
    window->setWindowFlags(flags);
    if (visible) window->show();
  }
}

bool HasToolWindowStyle(const QWidget* window) {
  return (window->windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
}

void SetTopmostStyle(QWidget* window, bool topmost) {
  ChangeFlags(window, Qt::WindowStaysOnTopHint, topmost);
  // Raising a visible window puts it in front at once, not only at its next show.
  if (topmost && window->isVisible()) window->raise();
}

bool HasTopmostStyle(const QWidget* window) {
  return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void SetWindowAlpha(QWidget* window, int alpha) {
  // Out-of-range values are clamped first; alpha 128 gives 128/255, about 0.502.
  window->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
}

int GetWindowAlpha(const QWidget* window) {
  // Rounds to the nearest of the 256 steps: an opacity of 0.5 gives 127.5, which rounds to 128.
  return static_cast<int>(std::lround(window->windowOpacity() * 255.0));
}

void SetClickThrough(QWidget* window, bool through) {
  ChangeFlags(window, Qt::WindowTransparentForInput, through);
}

bool IsClickThrough(const QWidget* window) {
  return window->windowFlags().testFlag(Qt::WindowTransparentForInput);
}

}  // namespace qr::dui
