// CBarrage: the co-streaming list (9024, 9025, 9035, 9036, the two buttons), the PK
// invitation dialog (9027) and the PK pane with its three countdowns (9028-9034,
// timers 5, 6 and 7). Everything here runs on the window thread and never waits for
// the dispatcher lock: the push handlers hold it while they wait for these messages.
#include <QString>

#include "common/dui/msgbox.h"
#include "common/dui/list_view.h"
#include "common/dui/tab_ctrl.h"
#include "common/win/window_messages.h"
#include "qrtvassit/broadcaster/broadcaster_window.h"
#include "qrtvassit/broadcaster/co_streaming_messages.h"
#include "qrtvassit/broadcaster/co_streaming_pk.h"
#include "qrtvassit/broadcaster/pk_restore.h"
#include "qrtvassit/broadcaster/pk_state.h"
#include "qrtvassit/broadcaster/pk_workers.h"
#include "qrtvassit/broadcaster/share_block.h"
#include "qrtvassit/push/barrage_messages.h"
#include "qrtvassit/shell/settings_store.h"
#include "qrtvassit/windows/barrage_wnd.h"
#include "qrtvassit/windows/lian_mai_adapter.h"
#include "qrtvassit/windows/tipwnd.h"

namespace qr::qrba {
namespace {

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Initialisation step 4, before the core starts its workers: the list and its adapter,
// the PK state, and the handler of the co-streaming and PK bodies.
void CBarrage::InitCoStreaming() {
  if (co_streaming_) return;
  auto list = std::make_shared<broadcaster::LianMaiList>();
  pk_ = std::make_shared<broadcaster::PkState>();
  lianmai_adapter_ = std::make_shared<CLianMaiListAdapter>(list);
  lianmai_adapter_->SetWindow(GetHwnd());
  lianmai_adapter_->SetButtonHandlers([this](int index) { AcceptInvitation(index); },
                                      [this](int index) { RefuseInvitation(index); });
  if (lianmai_list_) lianmai_list_->SetAdapter(lianmai_adapter_);

  co_streaming_ = std::make_shared<broadcaster::CoStreamingPk>(list, pk_, ResolveDataFolder());
  chat::ChatContext& context = core_->context();
  context.co_streaming_owner = co_streaming_;
  context.co_streaming = co_streaming_.get();
}

// Initialisation step 18: the one-time query of a PK already running.
void CBarrage::StartPkRestore() {
  if (pk_restore_stop_) return;
  pk_restore_stop_ = std::make_shared<std::atomic<bool>>(false);
  broadcaster::StartPkRestore(core_->shared_context(), pk_, pk_restore_stop_);
}

void CBarrage::StopCoStreamingWorkers() {
  if (pk_restore_stop_) *pk_restore_stop_ = true;
}

bool CBarrage::HandleCoStreamingMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam) {
  if (!lianmai_adapter_) return false;  // before initialisation: nothing to change yet
  switch (msg) {
    case kMsgCoStreamingInvite:
      if (const broadcaster::LianMaiItem* item = broadcaster::InvitationMessage::Read(lparam)) {
        // The mark on the list's tab, unless the list is what the streamer looks at.
        if (lianmai_tab_ && lianmai_tab_->GetCurSel() == 0)
          lianmai_tab_->SetAttribute(QStringLiteral("SSIsDraw"), QStringLiteral("1"));
        lianmai_adapter_->list().InsertInvitation(*item);
        lianmai_adapter_->NotifyDataSetChanged();
      }
      return true;
    case kMsgCoStreamingState:
      lianmai_adapter_->list().Apply(static_cast<int>(wparam), broadcaster::StateChangeMessage::Read(lparam));
      lianmai_adapter_->NotifyDataSetChanged();
      return true;
    case kMsgCoStreamingFailed:
      SendMessage(kMsgCoStreamingState, static_cast<dui::WPARAM>(broadcaster::StateChange::kFailed), 0);
      return true;
    case kMsgCoStreamingSucceeded:
      SendMessage(kMsgCoStreamingState, static_cast<dui::WPARAM>(broadcaster::StateChange::kConnected), 0);
      return true;
    case kMsgAvatarsChanged:
      lianmai_adapter_->ReloadAvatars();
      if (open_pk_dialog_) open_pk_dialog_->LoadAvatar();
      return true;
    case kMsgPkInvite:
      if (std::unique_ptr<broadcaster::PKInvitation> invitation = broadcaster::PkInvitationMessage::Take(lparam))
        ShowPkInvitation(*invitation);
      return true;
    case kMsgPkStart:
      StartPkCountdown();
      return true;
    case kMsgPkEnd:
      ShowPKPane(false);
      for (uintptr_t id : {kTimerPkCountdown, kTimerPkStartCountdown, kTimerPunishCountdown}) KillTimer(id);
      return true;
    case kMsgPkCloseRequest:
      broadcaster::StartClose(broadcaster::PkPhase::kPk, core_->shared_context(), pk_);
      return true;
    case kMsgPkScores:
      ShowPkScores();
      return true;
    case kMsgPkResult:
      if (std::unique_ptr<std::u16string> result = broadcaster::PkResultMessage::Take(lparam)) ShowPkResult(*result);
      return true;
    case kMsgPkPunishCloseRequest:
      broadcaster::StartClose(broadcaster::PkPhase::kPunishment, core_->shared_context(), pk_);
      return true;
    case kMsgPkRestore:
      RestorePkPane(static_cast<int>(wparam));
      return true;
    default:
      return false;
  }
}

// "同意": the broadcaster program makes the connection. The list changes only on this
// thread, so the index stays valid while the readiness query waits.
void CBarrage::AcceptInvitation(int index) {
  broadcaster::LianMaiItem item;
  if (!lianmai_adapter_->list().Get(index, item)) return;
  if (!broadcaster::CheckBroadcasterReadiness(GetHwnd())) return;  // the prompt is on its way
  broadcaster::CShareBlock live_info;  // the broadcaster program's; opened for this write
  if (live_info.Open(broadcaster::kLiveInfoShareData, false))
    live_info.WriteAcceptedInvitation({item.uid, item.cid, item.verify_key});
  live_info.Close();
  broadcaster::PostToBroadcaster(kMsgToBroadcasterCoStreaming, 2);
  int32_t at = index;
  broadcaster::StateChangeMessage::Send(GetHwnd(), static_cast<dui::WPARAM>(broadcaster::StateChange::kConnecting), at);
  SendMessage(kMsgCoStreamingState, static_cast<dui::WPARAM>(broadcaster::StateChange::kExpireAllOpen), 0);
}

// "拒绝": the request runs on a worker of its own; the entry changes when it answers.
void CBarrage::RefuseInvitation(int index) {
  broadcaster::LianMaiItem item;
  if (!lianmai_adapter_->list().Get(index, item)) return;
  broadcaster::StartRefusal(core_->shared_context(), lianmai_adapter_->shared_list(), item.verify_key);
}

// 9027: one invitation dialog at a time; a newer invitation replaces one on screen.
void CBarrage::ShowPkInvitation(const broadcaster::PKInvitation& invitation) {
  if (const win::HWND shown = win::FindWindow(broadcaster::kAssistantHostClass, broadcaster::kPkWindowTitle))
    win::SendMessage(shown, win::WM_CLOSE, 0, 0);
  CPKAgreeWnd dialog(invitation);
  CPKAgreeWnd* const outer = open_pk_dialog_;
  open_pk_dialog_ = &dialog;
  dialog.DoModal(this);
  open_pk_dialog_ = outer == &dialog ? nullptr : outer;
  if (dialog.answered() && !dialog.message().empty())
    dui::SMessageBox(this, QString::fromStdString(dialog.message()), QStringLiteral("提示"), dui::MB_OK);
}

// 9028: the pane shows and counts 3, 2, 1 before the PK countdown. A countdown of an
// earlier PK still running stops first, or both would count and show by turns.
void CBarrage::StartPkCountdown() {
  KillTimer(kTimerPkCountdown);
  KillTimer(kTimerPunishCountdown);
  ShowPKPane(true);
  SetPkTimerText(pk_->BeginStartCountdown());
  SetTimer(kTimerPkStartCountdown, 1000);
  if (lianmai_tab_ && lianmai_tab_->GetCurSel() != 0) lianmai_tab_->SetCurSel(0);
}

// 9032: the punishment countdown runs while the result waits for the streamer's OK.
void CBarrage::ShowPkResult(const std::u16string& result) {
  KillTimer(kTimerPkStartCountdown);
  KillTimer(kTimerPkCountdown);
  SetPkTimerText(pk_->BeginPunishment());
  SetTimer(kTimerPunishCountdown, 1000);
  dui::SMessageBox(this, ToQString(result), QStringLiteral("提示"), dui::MB_OK);
}

// 9034: the pane as the restore query found the PK.
void CBarrage::RestorePkPane(int which) {
  using broadcaster::RestoreCase;
  for (uintptr_t id : {kTimerPkCountdown, kTimerPkStartCountdown, kTimerPunishCountdown}) KillTimer(id);
  ShowPKPane(true);
  switch (static_cast<RestoreCase>(which)) {
    case RestoreCase::kPkRunning:
      SetPkTimerText(pk_->PkText());
      SetTimer(kTimerPkCountdown, 1000);
      break;
    case RestoreCase::kPkOver:
      SetPkTimerText(pk_->PkText());
      SendMessage(kMsgPkCloseRequest);
      break;
    case RestoreCase::kStarting:
      SetPkTimerText(pk_->StartText());
      SetTimer(kTimerPkStartCountdown, 1000);
      break;
    case RestoreCase::kPunishment:
      SetPkTimerText(pk_->PunishText());
      SetTimer(kTimerPunishCountdown, 1000);
      break;
    case RestoreCase::kPunishOver:
      SetPkTimerText(pk_->PunishText());
      SendMessage(kMsgPkPunishCloseRequest);
      break;
    default:
      break;
  }
}

// Timers 6, 5 and 7: one second less each; the end of a phase hands over or closes it.
bool CBarrage::OnPkTimer(uintptr_t id) {
  if (!pk_) return false;
  if (id == kTimerPkStartCountdown) {
    const broadcaster::CountdownStep step = pk_->TickStart();
    SetPkTimerText(step.text);
    if (step.ended) {
      KillTimer(kTimerPkStartCountdown);
      SetTimer(kTimerPkCountdown, 1000);
    }
    return true;
  }
  if (id == kTimerPkCountdown) {
    const broadcaster::CountdownStep step = pk_->TickPk();
    SetPkTimerText(step.text);
    if (step.ended) {
      KillTimer(kTimerPkCountdown);
      SendMessage(kMsgPkCloseRequest);
    }
    return true;
  }
  if (id == kTimerPunishCountdown) {
    const broadcaster::CountdownStep step = pk_->TickPunish();
    SetPkTimerText(step.text);
    if (step.ended) {
      KillTimer(kTimerPunishCountdown);
      SendMessage(kMsgPkPunishCloseRequest);
    }
    return true;
  }
  return false;
}

// The names and scores of the PK state; with pane or texts missing, nothing.
void CBarrage::ShowPkScores() {
  if (!pk_) return;
  const broadcaster::PkFields fields = pk_->Snapshot();
  // text_curscore, text_anch1, text_score1, text_anch2, text_score2, text_timerPK
  const std::u16string* texts[4] = {&fields.own_name, &fields.own_score, &fields.opponent_name,
                                    &fields.opponent_score};
  for (int i = 0; i < 4; ++i)
    if (pk_texts_[i + 1]) pk_texts_[i + 1]->SetWindowText(ToQString(*texts[i]));
}

void CBarrage::SetPkTimerText(const std::u16string& text) {
  if (pk_texts_[5]) pk_texts_[5]->SetWindowText(ToQString(text));
}

}  // namespace qr::qrba
