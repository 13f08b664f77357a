// CBarrage: the window's side of the broadcaster link: the live-status texts of the
// title area (timer 3), the frame-loss warning and the readiness prompts (9026).
#include "common/dui/msgbox.h"
#include "common/dui/host_dialog.h"
#include "qrtvassit/broadcaster/broadcaster_bridge.h"
#include "qrtvassit/broadcaster/broadcaster_window.h"
#include "qrtvassit/push/barrage_messages.h"
#include "qrtvassit/shell/run_mode.h"
#include "qrtvassit/windows/barrage_wnd.h"

namespace qr::qrba {
namespace {

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Timer 3, every 500 ms in both modes. The block work of a refresh runs on the writer
// thread (a stuck broadcaster program makes it wait there); this shows its latest result.
void CBarrage::RefreshLiveStatus() {
  std::optional<broadcaster::LiveStatusTexts> texts;
  if (bridge_) {
    texts = bridge_->LatestLiveStatus();
  } else if (IsStandaloneMode()) {
    texts = broadcaster::NotLiveTexts();
  }
  if (!texts) return;  // the layout's "加载中" stays until the first refresh
  live_status_ = ToQString(texts->live_status);
  const std::pair<dui::SWindow*, const std::u16string*> shown[] = {
      {text_livestatus_, &texts->live_status},
      {text_viewer_, &texts->viewers},
      {text_framelossrate_, &texts->frame_loss}};
  for (const auto& [control, text] : shown) {
    if (control && !text->empty()) control->SetWindowText(ToQString(*text));
  }
  if (!texts->frame_loss.empty() && broadcaster::IsFrameLossHigh(texts->frame_loss)) {
    // A never-destroyed text, so the posted pointer stays valid.
    PostMessage(kMsgSystemNotice, kSystemNoticeText,
                reinterpret_cast<dui::LPARAM>(broadcaster::FrameLossWarning().c_str()));
  }
}

// 9026 from the readiness check: kind 2 the camera prompt (OK posts 4031), kind 3 "请先开播".
void CBarrage::ShowReadinessPrompt(dui::WPARAM kind, dui::LPARAM lparam) {
  const std::unique_ptr<std::u16string> text = PromptMessage::Take(lparam);
  if (!text) return;
  const QString caption = QStringLiteral("提示");
  if (kind == kPromptCameraSetUp) {
    if (dui::SMessageBox(this, ToQString(*text), caption, dui::MB_OKCANCEL) == dui::IDOK) {
      broadcaster::PostToBroadcaster(kMsgToBroadcasterSetUpCamera);
    }
  } else if (kind == kPromptNotLive) {
    dui::SMessageBox(this, ToQString(*text), caption, dui::MB_OK);
  }
}

}  // namespace qr::qrba
