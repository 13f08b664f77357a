/*
 * Translates Qt input events on host windows into Windows-style messages. Key presses and releases
 * become WM_KEYDOWN or WM_KEYUP and go through a snapshot of the application's message filters;
 * the first filter that returns true swallows the event. Mouse buttons and the wheel go to the
 * host's ProcessWindowMessage before any widget sees them. Free pointer moves and left presses
 * first ask WM_NCHITTEST and report the answer to OnHitTest, so a press on a border resizes. A
 * QPointer guards each call, and an event whose host was deleted by its own handler counts as
 * consumed.
 */
#include "common/dui/input_router.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>

#include "common/dui/app.h"
#include "common/dui/host_wnd.h"
#include "common/dui/message_filter.h"

namespace qr::dui {
namespace {

// Builds the mouse key-state flags with the Windows MK_ bit values; a left button held with Ctrl
// gives 0x0009.
win::WPARAM KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  win::WPARAM state = 0;
  if (buttons & Qt::LeftButton) state |= 0x0001;
  if (buttons & Qt::RightButton) state |= 0x0002;
  if (modifiers & Qt::ShiftModifier) state |= 0x0004;
  if (modifiers & Qt::ControlModifier) state |= 0x0008;
  if (buttons & Qt::MiddleButton) state |= 0x0010;
  return state;
}

// Each coordinate is cut to 16 bits through int16, so negative screen points keep their
// two's-complement low word: x = -5 becomes 0xFFFB. Values outside the int16 range wrap.
win::LPARAM PackPoint(QPoint p) {
  const auto x = static_cast<uint16_t>(static_cast<int16_t>(p.x()));
  const auto y = static_cast<uint16_t>(static_cast<int16_t>(p.y()));
  return static_cast<win::LPARAM>(win::MakeWParam(x, y));
}

// Only the left and right buttons have messages; any other button gives 0, and RouteMouse then
// leaves the event to Qt.
uint32_t MouseMessage(QEvent::Type type, Qt::MouseButton button) {
  const bool left = button == Qt::LeftButton;
  const bool right = button == Qt::RightButton;
  switch (type) {
    case QEvent::MouseButtonPress:
      return left ? win::WM_LBUTTONDOWN : right ? win::WM_RBUTTONDOWN : 0;
    case QEvent::MouseButtonRelease:
      return left ? win::WM_LBUTTONUP : right ? win::WM_RBUTTONUP : 0;
    case QEvent::MouseButtonDblClick:
      return left ? win::WM_LBUTTONDBLCLK : right ? win::WM_RBUTTONDBLCLK : 0;
    default:
      return 0;
  }
}

}  // namespace

InputRouter::InputRouter(SApplication& app) : app_(app) {}

// Linear search over the application's hosts; nullptr for a native window that no host owns.
SHostWnd* InputRouter::HostOf(QObject* native_window) const {
  for (SHostWnd* host : app_.GetHosts())
    if (host->windowHandle() == native_window) return host;
  return nullptr;
}

bool InputRouter::eventFilter(QObject* watched, QEvent* event) {
  // Each input event reaches the native window once, before any widget.
  if (!watched->isWindowType()) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // Keys are routed even when no host owns the window (hwnd 0), so the filters see the keys of
      // every top-level window.
      return RouteKey(HostOf(watched), event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: {
      SHostWnd* host = HostOf(watched);
      return host && RouteMouse(host, event);
    }
    // Reports HTCLIENT so that a border answer from the last move does not outlast the pointer.
    // Returning false lets Qt still handle the Leave.
    case QEvent::Leave:
      if (SHostWnd* host = HostOf(watched)) host->OnHitTest(HTCLIENT, false);
      return false;
    default:
      return false;
  }
}

bool InputRouter::RouteKey(SHostWnd* host, QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  Msg msg;
  msg.hwnd = host ? host->GetHwnd() : 0;
  msg.message = event->type() == QEvent::KeyPress ? win::WM_KEYDOWN : win::WM_KEYUP;
  msg.wparam = static_cast<win::WPARAM>(VirtualKeyFromQt(key->key()));
  // lParam carries only the auto-repeat bit: no scan code and no repeat count.
  msg.lparam = key->isAutoRepeat() ? kAutoRepeatBit : 0;
  // A copy: a filter may remove itself or others.
  const std::vector<IMessageFilter*> filters = app_.GetMessageFilters();
  for (IMessageFilter* filter : filters)
    if (filter->PreTranslateMessage(msg)) return true;
  return false;
}

bool InputRouter::RouteMouse(SHostWnd* host, QEvent* event) {
  if (!host->IsWindowCreated()) return false;
  QPointer<SHostWnd> alive(host);
  LRESULT result = 0;
  bool handled = false;
  if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const int delta = wheel->angleDelta().y();
    // A purely horizontal wheel event has a y delta of 0 and is left to Qt.
    if (delta == 0) return false;
    // The key state and the signed delta are packed together; one notch toward the user, -120,
    // becomes 0xFF88 in its 16 bits.
    const win::WPARAM wparam = win::MakeWParam(
        static_cast<uint16_t>(KeyState(wheel->buttons(), wheel->modifiers())),
        static_cast<uint16_t>(static_cast<int16_t>(delta)));
    handled = host->ProcessWindowMessage(win::WM_MOUSEWHEEL, wparam,
                                         PackPoint(wheel->globalPosition().toPoint()), result);
  } else if (event->type() == QEvent::MouseMove) {
    // Only a free pointer asks where it is; a drag belongs to whoever took the press.
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Returning false leaves a drag with a button held to whoever took the press.
    if (mouse->buttons() != Qt::NoButton) return false;
    host->OnHitTest(host->HandleMessage(win::WM_NCHITTEST, 0, PackPoint(mouse->globalPosition().toPoint())),
                    false);
    // A move is never consumed unless the hit-test handler deleted the host.
    return !alive;
  } else {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
      const LRESULT hit =
          host->HandleMessage(win::WM_NCHITTEST, 0, PackPoint(mouse->globalPosition().toPoint()));
      if (!alive) return true;
      // 10 to 17 are the eight border answers. HTCAPTION (2) and HTCLIENT fall through and reach
      // the map as WM_LBUTTONDOWN.
      if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
        host->OnHitTest(hit, true);
        return true;  // a press on the border sizes; the controls below never see it
      }
    }
    const uint32_t msg = MouseMessage(event->type(), mouse->button());
    if (msg == 0) return false;
    // Button messages carry client coordinates, whereas the wheel and hit-test messages carry
    // screen coordinates.
    const QPoint client = host->mapFromGlobal(mouse->globalPosition().toPoint());
    handled = host->ProcessWindowMessage(
        msg, KeyState(mouse->buttons(), mouse->modifiers()), PackPoint(client), result);
  }
  return handled || !alive;  // a window deleted by its handler gets nothing more
}

}  // namespace qr::dui
