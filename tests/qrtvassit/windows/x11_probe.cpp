// The X server's view of a window, without Qt (Xlib's macros clash with Qt's headers).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace qrtest {

// Scales _NET_WM_WINDOW_OPACITY to 0–255. It returns -1 without a display, and 255 when the
// property is absent or is not a single CARDINAL. Each probe opens and closes its own connection.
int XWindowAlpha(unsigned long xwindow) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return -1;
  const Atom opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int alpha = 255;
  if (XGetWindowProperty(display, xwindow, opacity, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && count == 1) {
    // Xlib returns format-32 property items in longs, so the mask keeps just the 32-bit value.
    const unsigned long value = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul;
    // Rounds to the nearest step using a 64-bit product: 0xFFFFFFFF gives 255, and 0x80000000
    // gives (0x80000000·255 + 0x7FFFFFFF) / 0xFFFFFFFF = 128.
    alpha = static_cast<int>((static_cast<unsigned long long>(value) * 255 + 0x7FFFFFFF) / 0xFFFFFFFFull);
  }
  if (data) XFree(data);
  XCloseDisplay(display);
  return alpha;
}

// An input shape with no rectangles lets clicks fall through. count starts at 0, so a window with
// no input rectangles reports false.
bool XWindowTakesInput(unsigned long xwindow) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(display, xwindow, ShapeInput, &count, &ordering);
  if (rects) XFree(rects);
  XCloseDisplay(display);
  return count > 0;
}

// IsViewable requires the window and all its ancestors to be mapped. A failed attribute query also
// gives false.
bool XWindowViewable(unsigned long xwindow) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XWindowAttributes attributes{};
  const bool viewable = XGetWindowAttributes(display, xwindow, &attributes) != 0 &&
                        attributes.map_state == IsViewable;
  XCloseDisplay(display);
  return viewable;
}

// Only an exact match counts; focus on a child of xwindow returns false.
bool XWindowHasFocus(unsigned long xwindow) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  XCloseDisplay(display);
  return focus == xwindow;
}

// Asks the client to close through WM_PROTOCOLS/WM_DELETE_WINDOW, the way a window manager does,
// instead of destroying the window.
void RequestClose(unsigned long xwindow) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xwindow;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, xwindow, False, NoEventMask, &event);
  // Pushes the request to the server before the connection goes away.
  XFlush(display);
  XCloseDisplay(display);
}

}  // namespace qrtest
