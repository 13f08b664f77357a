#include "common/dui/x11_key_repeat.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// After the Qt headers: Xlib's macros clash with them.
#include <X11/XKBlib.h>

namespace qr::dui {

void MakeKeyRepeatsDetectable() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->display()) return;
  Bool supported = False;
  XkbSetDetectableAutoRepeat(x11->display(), True, &supported);
}

}  // namespace qr::dui
