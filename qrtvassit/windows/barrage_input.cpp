// CBarrage: what the streamer does with the window: menus, the lock and click-through,
// the send box, the mouse wheel, the hit test, exit and close.
#include <QApplication>
#include <QCursor>

#include "common/dui/app.h"
#include "common/dui/chat_edit.h"
#include "common/dui/edit.h"
#include "common/dui/list_view.h"
#include "common/dui/menu.h"
#include "common/dui/msgbox.h"
#include "common/dui/host_dialog.h"
#include "common/dui/tab_ctrl.h"
#include "common/net/platform_api.h"
#include "qrtvassit/broadcaster/broadcaster_bridge.h"
#include "qrtvassit/broadcaster/broadcaster_window.h"
#include "qrtvassit/push/barrage_messages.h"
#include "qrtvassit/shell/run_mode.h"
#include "qrtvassit/windows/barrage_commands.h"
#include "qrtvassit/windows/barrage_wnd.h"
#include "qrtvassit/windows/dm_setting_wnd.h"

namespace qr::qrba {
namespace {

// Signed screen coordinates packed like a window message's point.
QPoint UnpackPoint(dui::LPARAM lparam) {
  const auto packed = static_cast<win::WPARAM>(lparam);
  return QPoint(static_cast<int16_t>(win::LoWord(packed)), static_cast<int16_t>(win::HiWord(packed)));
}

}  // namespace

bool CBarrage::OnEvent(dui::SEvent& event) {
  if (event.type == dui::EventType::kClick) {
    if (event.name == u"btn_lock") {
      Unlock();
      return true;
    }
    if (event.name == u"btn_unlock") {
      Lock(false, true);
      return true;
    }
    if (event.name == u"btn_send") {
      Send();
      return true;
    }
  } else if (event.type == dui::EventType::kSelChanged && event.name == u"lianmai_tab") {
    if (event.old_sel == 1 && lianmai_tab_) lianmai_tab_->SetAttribute(QStringLiteral("SSIsDraw"), QStringLiteral("0"));
    return true;
  }
  return dui::SHostWnd::OnEvent(event);
}

// Return released in this window sends the box's text, whichever of its controls has
// the focus. The filter sees the keys of every window of the program: a Return meant for
// a dialog, a message box or a menu (this window is disabled while a modal one is up)
// is theirs, and a held key's repeats send nothing more.
bool CBarrage::PreTranslateMessage(const dui::Msg& msg) {
  if (msg.message != win::WM_KEYUP || msg.wparam != dui::VK_RETURN || !edit_send_) return false;
  if (msg.hwnd != GetHwnd() || !IsWindowEnabled() || dui::IsAutoRepeat(msg)) return false;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  Send();
  return true;
}

void CBarrage::OnMenuCommand(int id) {
  switch (id) {
    case menu::kReconnect:
    case menu::kTrayReconnect:
      RestartPushWorker();
      break;
    case menu::kFix:
      Lock(true, false);
      if (auto* lock = FindChildByName(QStringLiteral("btn_lock"))) lock->SetWindowText(QString());
      break;
    case menu::kSettings:
      if (IsStandaloneMode()) {
        CDMSetingWnd dialog;
        dialog.DoModal(this);
      } else {
        broadcaster::PostToBroadcaster(kMsgToBroadcasterShowSettings);
      }
      break;
    case menu::kExit:
      ExitCommand();
      break;
    case menu::kTrayToggleFix:
      if (locked_) {
        SetClickThrough(false);
        Unlock();
      } else {
        Lock(true, true);
      }
      break;
    default:
      break;
  }
}

void CBarrage::ShowContextMenu() {
  dui::SMenuEx menu;
  if (menu.LoadMenu(QStringLiteral("smenuex:menuex_cutshort"))) menu.TrackPopupMenu(QCursor::pos(), this);
}

void CBarrage::ShowTrayMenu() {
  dui::SMenuEx menu;
  if (!menu.LoadMenu(QStringLiteral("smenuex:menuex_notify"))) return;
  menu.CheckItem(menu::kTrayToggleFix, locked_);
  menu.TrackPopupMenu(QCursor::pos(), this);
}

// Fixed: clicks below the top band fall through. With `immediate_click_through` the
// style is set now; otherwise timer 2 sets it once the cursor leaves the band.
void CBarrage::Lock(bool immediate_click_through, bool redraw) {
  locked_ = true;
  if (immediate_click_through) SetClickThrough(true);
  if (auto* unlock = FindChildByName(QStringLiteral("btn_unlock"))) unlock->SetVisible(false, redraw);
  if (auto* lock = FindChildByName(QStringLiteral("btn_lock"))) lock->SetVisible(true, redraw);
}

void CBarrage::Unlock() {
  locked_ = false;
  // Timer 2 no longer looks at the cursor: an unlocked window takes clicks everywhere.
  if (IsClickThrough()) SetClickThrough(false);
  if (auto* unlock = FindChildByName(QStringLiteral("btn_unlock"))) unlock->SetVisible(true);
  if (auto* lock = FindChildByName(QStringLiteral("btn_lock"))) lock->SetVisible(false);
}

void CBarrage::FollowCursorWhileLocked() {
  if (!locked_) return;
  const int y = mapFromGlobal(QCursor::pos()).y();
  const bool through = !(y >= 0 && y <= kClickableBandHeight);
  if (through != IsClickThrough()) SetClickThrough(through);
}

void CBarrage::Send() {
  if (!edit_send_) return;
  pending_chat_text_ = edit_send_->GetWindowText();
  edit_send_->SetWindowText(QString());
  if (pending_chat_text_.isEmpty()) return;
  // The core's chat sender sends the lines one at a time, in order; nothing waits here.
  core_->SendChatLine(pending_chat_text_.toStdString());
}

bool CBarrage::RouteWheel(dui::WPARAM wparam, dui::LPARAM lparam) {
  if (!edit_info_ || !lianmai_tab_ || lianmai_tab_->GetCurSel() != 0) return false;
  const int delta = win::WheelDelta(wparam);
  const QPoint cursor = UnpackPoint(lparam);
  const int chat_bottom = edit_info_->mapToGlobal(QPoint(0, edit_info_->height())).y();
  if (cursor.y() < chat_bottom) edit_info_->ScrollByWheel(delta);
  else if (gift_fix_) gift_fix_->ScrollByWheel(delta);
  return true;
}

dui::LRESULT CBarrage::HitTest(dui::LPARAM lparam) const {
  if (isMaximized()) return dui::HTCLIENT;
  const QPoint p = mapFromGlobal(UnpackPoint(lparam));
  const QMargins margin = GetMargin();
  const int w = width();
  const int h = height();
  const bool right = p.x() > w - margin.right();
  const bool left = p.x() < margin.left();
  const bool bottom = p.y() > h - margin.bottom();
  if (right && bottom) return dui::HTBOTTOMRIGHT;
  if (right) return dui::HTRIGHT;
  if (left && bottom) return dui::HTBOTTOMLEFT;
  if (left) return dui::HTLEFT;
  if (bottom) return dui::HTBOTTOM;
  return dui::HTCLIENT;
}

void CBarrage::StartPushWorker() {
  core_->StartPushWorker();
}

void CBarrage::RestartPushWorker() {
  core_->RestartPushWorker();
}

void CBarrage::ExitCommand() {
  if (IsStandaloneMode()) {
    CloseSequence();
    return;
  }
  if (live_status_ != QString::fromUtf16(broadcaster::kNotLive) &&
      dui::SMessageBox(this, QStringLiteral("连麦状态下，关闭弹幕助手将无法获取连麦相关信息，请确认是否关闭"),
                       QStringLiteral("提示"), dui::MB_YESNO) != dui::IDYES) {
    return;
  }
  broadcaster::PostToBroadcaster(kMsgToBroadcasterAssistantExits);
  CloseSequence();
}

void CBarrage::CloseSequence() {
  if (closing_) return;
  closing_ = true;
  if (bridge_) bridge_->StopWriter();  // at most 200 ms; a writer inside a block wait ends by itself
  // The core stops its workers (push, dispatcher, gift thanks) with a bounded wait.
  core_->Shutdown();
  StopCoStreamingWorkers();
  DestroyWindow();
  tray_.Delete();
  if (auto* app = dui::SApplication::Instance()) app->PostQuitMessage(0);
  // Embedded mode's closing time ("EXitTime") is stored by the core's shutdown.
}

}  // namespace qr::qrba
