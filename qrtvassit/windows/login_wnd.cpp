#include "qrtvassit/windows/login_wnd.h"

#include <algorithm>

#include "common/controls/edit2.h"
#include "common/dui/app.h"
#include "common/net/platform_api.h"
#include "qrtvassit/shell/run_mode.h"

namespace qr::qrba {
namespace {

constexpr uintptr_t kFadeTimer = 1;
constexpr uint32_t kFadePeriodMs = 150;
constexpr int kFadeStep = 10;
constexpr int kRoomNumberDigits = 6;

}  // namespace

Clogin::Clogin() : dui::SHostWnd(QStringLiteral("LAYOUT:XML_LOGIN")) {
  if (auto* app = dui::SApplication::Instance()) app->AddMessageFilter(this);
}

Clogin::~Clogin() {
  if (auto* app = dui::SApplication::Instance()) app->RemoveMessageFilter(this);
  if (IsWindowCreated()) DestroyWindow();
}

bool Clogin::ProcessWindowMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam,
                                  dui::LRESULT& result) {
  result = 0;
  switch (msg) {
    case win::WM_CLOSE:
      Close();
      return true;
    case win::WM_INITDIALOG:
      OnInitDialog();
      return true;
    case kMsgLoginResult:
      OnLoginResult(wparam == 0);
      return true;
    default:
      break;
  }
  if (dui::SHostWnd::ProcessWindowMessage(msg, wparam, lparam, result)) return true;
  if (msg == win::WM_TIMER && wparam == kFadeTimer) {
    FadeError();
    return true;
  }
  return false;
}

// Create delivers WM_INITDIALOG; start-up may deliver it again. Initialisation runs once.
void Clogin::OnInitDialog() {
  if (initialised_) return;
  initialised_ = true;
  SetToolWindow(true);
  edit_room_ = FindChildByName2<controls::SEdit2>(QStringLiteral("edit_room"));
  if (edit_room_) edit_room_->SetTextLimit(kRoomNumberDigits);
  error_msg_ = FindChildByName(QStringLiteral("error_msg"));
}

bool Clogin::OnEvent(dui::SEvent& event) {
  if (event.type == dui::EventType::kClick && event.name == u"login_close_btn") {
    Close();
    return true;
  }
  if (event.type == dui::EventType::kClick && event.name == u"btn_ok") {
    Login();
    return true;
  }
  // Digits go straight into the box even while a Chinese input method is active.
  if (event.name == u"edit_room" && edit_room_) {
    if (event.type == dui::EventType::kSetFocus) edit_room_->SetInputMethodEnabled(false);
    else if (event.type == dui::EventType::kKillFocus) edit_room_->SetInputMethodEnabled(true);
  }
  return dui::SHostWnd::OnEvent(event);
}

// A held Return repeats: only the real release queries (the query blocks the window).
bool Clogin::PreTranslateMessage(const dui::Msg& msg) {
  if (msg.message != win::WM_KEYUP || msg.wparam != dui::VK_RETURN) return false;
  if (msg.hwnd != GetHwnd() || dui::IsAutoRepeat(msg)) return false;
  Login();
  return true;
}

void Clogin::Login() {
  if (!edit_room_ || closed_) return;
  const std::optional<int32_t> cid = net::GetCidByRoomNumber(edit_room_->GetWindowText().toStdString());
  if (!cid) return;  // no verdict: nothing shown, the streamer can try again
  // A negative channel id names no room either.
  const int32_t room = std::max<int32_t>(*cid, 0);
  SetLoginRoomNumber(room);
  PostMessage(kMsgLoginResult, room != 0 ? 0 : 1, 0);
}

void Clogin::OnLoginResult(bool found) {
  if (found) {
    result_ = 1;
    Close();
    return;
  }
  if (edit_room_) {
    edit_room_->setFocus();
    edit_room_->SetWindowText(QString());
  }
  error_alpha_ = 255;
  if (error_msg_) error_msg_->SetAttribute(QStringLiteral("alpha"), QString::number(error_alpha_));
  SetTimer(kFadeTimer, kFadePeriodMs);
}

void Clogin::FadeError() {
  error_alpha_ = std::max(0, error_alpha_ - kFadeStep);
  if (error_msg_) error_msg_->SetAttribute(QStringLiteral("alpha"), QString::number(error_alpha_));
  if (error_alpha_ == 0) KillTimer(kFadeTimer);
}

// Ends the loop start-up runs for this window; the result says whether a room was found.
void Clogin::Close() {
  if (closed_) return;
  closed_ = true;
  DestroyWindow();
  if (auto* app = dui::SApplication::Instance()) app->PostQuitMessage(0);
}

}  // namespace qr::qrba
