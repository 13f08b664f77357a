// Tray icon of a window: an icon, a tip and a callback message the owner receives with
// the icon id in wParam and the mouse message in lParam (WM_RBUTTONUP for the right
// button, WM_LBUTTONUP for a left click, WM_LBUTTONDBLCLK for a double click). Where the
// desktop has no tray, Add fails quietly and nothing else happens.
#pragma once

#include <QIcon>
#include <QString>
#include <memory>

#include "common/win/window_messages.h"

class QSystemTrayIcon;

namespace qr::dui {

class STrayIcon {
 public:
  STrayIcon();
  ~STrayIcon();
  STrayIcon(const STrayIcon&) = delete;
  STrayIcon& operator=(const STrayIcon&) = delete;

  bool Add(win::HWND owner, uint32_t id, uint32_t callback_message, const QIcon& icon,
           const QString& tip);
  bool SetTip(const QString& tip);
  bool SetIcon(const QIcon& icon);
  void Delete();
  bool IsAdded() const { return tray_ != nullptr; }

 private:
  std::unique_ptr<QSystemTrayIcon> tray_;
};

}  // namespace qr::dui
