/*
 * Hosts a native window made by the application's real-window handler. The handler is asked for
 * the window when the layout is read, the window is reparented into this control, and the handler
 * is told of every resize.
 */
#include "common/dui/real_wnd.h"

#include "common/dui/app.h"

namespace qr::dui {

SRealWnd::SRealWnd(QWidget* parent) : SWindow(parent) {}

IRealWndHandler* SRealWnd::Handler() {
  SApplication* app = SApplication::Instance();
  return app ? app->GetRealWndHandler() : nullptr;
}

bool SRealWnd::SetAttribute(const QString& name, const QString& value) {
  if (name == u"wndclass") {
    wnd_class_ = value;
    return true;
  }
  if (name == u"wndtitle") {
    wnd_title_ = value;
    return true;
  }
  return SWindow::SetAttribute(name, value);
}

void SRealWnd::OnInitFinished() {
  IRealWndHandler* handler = Handler();
  // A live real_wnd_ stops a second creation. As a QPointer it turns null if the window is
  // destroyed.
  if (!handler || real_wnd_) return;
  QWidget* window = handler->OnRealWndCreate(this);
  if (!window) return;
  window->setParent(this);
  window->setAttribute(Qt::WA_NativeWindow, true);
  window->show();
  real_wnd_ = window;
}

void SRealWnd::resizeEvent(QResizeEvent* event) {
  SWindow::resizeEvent(event);
  if (IRealWndHandler* handler = Handler()) handler->OnRealWndSize(this);
}

}  // namespace qr::dui
