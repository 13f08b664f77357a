// Routes the input of host windows the way a windowless toolkit's host sees it: key
// messages through the application's message filters first, mouse buttons and the wheel
// through the host's message map before any control. Installed on the QApplication.
#pragma once

#include <QObject>

namespace qr::dui {

class SApplication;
class SHostWnd;

class InputRouter : public QObject {
 public:
  explicit InputRouter(SApplication& app);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SHostWnd* HostOf(QObject* native_window) const;
  bool RouteKey(SHostWnd* host, QEvent* event);
  bool RouteMouse(SHostWnd* host, QEvent* event);

  SApplication& app_;
};

}  // namespace qr::dui
