/*
 * Wraps a QSystemTrayIcon and turns tray activations into callback messages posted to an owner
 * window. Add replaces any earlier icon, and the icon goes away on Delete or destruction; SetTip
 * and SetIcon return false until Add succeeds.
 */
#include "common/dui/tray_icon.h"

#include <QSystemTrayIcon>

namespace qr::dui {

STrayIcon::STrayIcon() = default;

STrayIcon::~STrayIcon() { Delete(); }

bool STrayIcon::Add(win::HWND owner, uint32_t id, uint32_t callback_message, const QIcon& icon,
                    const QString& tip) {
  // Adding again replaces the previous icon instead of showing a second one.
  Delete();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  tray_ = std::make_unique<QSystemTrayIcon>(icon);
  tray_->setToolTip(tip);
  // The connection's context is the icon itself, so it ends when the icon is deleted; the message
  // is posted, not sent, with id in wParam.
  QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                   [owner, id, callback_message](QSystemTrayIcon::ActivationReason reason) {
                     win::LPARAM mouse = 0;
                     switch (reason) {
                       case QSystemTrayIcon::Context: mouse = win::WM_RBUTTONUP; break;
                       case QSystemTrayIcon::Trigger: mouse = win::WM_LBUTTONUP; break;
                       case QSystemTrayIcon::DoubleClick: mouse = win::WM_LBUTTONDBLCLK; break;
                       // Other activation reasons post nothing.
                       default: return;
                     }
                     win::PostMessage(owner, callback_message, id, mouse);
                   });
  tray_->show();
  return true;
}

bool STrayIcon::SetTip(const QString& tip) {
  if (!tray_) return false;
  tray_->setToolTip(tip);
  return true;
}

bool STrayIcon::SetIcon(const QIcon& icon) {
  if (!tray_) return false;
  tray_->setIcon(icon);
  return true;
}

void STrayIcon::Delete() { tray_.reset(); }

}  // namespace qr::dui
