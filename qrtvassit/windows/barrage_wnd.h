// CBarrage: the assistant's main window. A 340 x 762 always-on-top tool window with the
// chat view, the gift pane, the send box, the co-streaming tab and the PK pane, a tray
// icon and two menus. It can be fixed ("locked") so that mouse input below its top band
// falls through to the window underneath. The chat core behind it owns the push channel,
// the dispatcher and the gift thanks; the window lays out, draws and forwards.
//
// Threads: every member runs on the GUI thread. Workers reach the window only through
// its window messages (qrtvassit/push/barrage_messages.h).
#pragma once

#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <vector>

#include "common/dui/host_wnd.h"
#include "common/dui/message_filter.h"
#include "common/dui/tray_icon.h"
#include "qrtvassit/chat/barrage_core.h"
#include "qrtvassit/overlay/overlay_service.h"

namespace qr::dui {
class SChatEdit;
class SEdit;
class SListView;
class SSplitWnd;
class STabCtrl;
class SMenuEx;
}  // namespace qr::dui

namespace qr::broadcaster {
class CoStreamingPk;
class PkState;
struct PKInvitation;
class BroadcasterBridge;
}  // namespace qr::broadcaster

namespace qr::qrba {

class CGiftFix;
class ChatViewFeed;
class ViewProbe;
class CLianMaiListAdapter;
class CPKAgreeWnd;

class CBarrage : public dui::SHostWnd, public dui::IMessageFilter, private chat::BarrageView {
 public:
  CBarrage();
  ~CBarrage() override;

  bool ProcessWindowMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam,
                            dui::LRESULT& result) override;
  bool OnEvent(dui::SEvent& event) override;
  bool PreTranslateMessage(const dui::Msg& msg) override;

  // Shows or hides pane 2 of "split_row" with the six PK texts.
  void ShowPKPane(bool show);
  // Layered window with constant alpha; the toolkit keeps it within 0-255.
  void ApplyOpacity(int alpha);

  bool IsLocked() const { return locked_; }
  CGiftFix* GiftAdapter() const { return gift_adapter_.get(); }
  CLianMaiListAdapter* LianMaiAdapter() const { return lianmai_adapter_.get(); }
  // The PK invitation dialog on screen, or nullptr.
  CPKAgreeWnd* OpenPkDialog() const { return open_pk_dialog_; }

 protected:
  void OnPaintOver(QPainter& painter) override;

 private:
  // chat::BarrageView: lines and gift items from the core, on the window's thread.
  void AppendChatLine(const chat::Markup& line) override;
  void DropOldestChatLines(size_t count) override;
  void ReplaceChatLines(const std::vector<chat::Markup>& lines) override;
  void GiftPaneChanged(const chat::GiftPaneModel& pane) override;
  void ShowGiftPane();

  void OnInitDialog();
  void LookUpControls();
  void PlaceBesideBroadcaster();
  void AddTrayIcon();
  void AppendWelcome();
  void OnSettingsChanged();
  void OnTimer(uintptr_t id);
  void KeepTopmost();
  void FollowCursorWhileLocked();

  void OnMenuCommand(int id);
  void ShowContextMenu();
  void ShowTrayMenu();
  void Lock(bool immediate_click_through, bool redraw);
  void Unlock();
  void Send();
  void ExitCommand();
  void CloseSequence();
  bool RouteWheel(dui::WPARAM wparam, dui::LPARAM lparam);
  dui::LRESULT HitTest(dui::LPARAM lparam) const;

  void StartPushWorker();
  void RestartPushWorker();

  // Co-streaming list and PK pane (barrage_costreaming.cpp).
  void InitCoStreaming();
  void StartPkRestore();
  void StopCoStreamingWorkers();
  bool HandleCoStreamingMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam);
  bool OnPkTimer(uintptr_t id);
  void AcceptInvitation(int index);
  void RefuseInvitation(int index);
  void ShowPkInvitation(const broadcaster::PKInvitation& invitation);
  void StartPkCountdown();
  void ShowPkResult(const std::u16string& result);
  void RestorePkPane(int which);
  void ShowPkScores();
  void SetPkTimerText(const std::u16string& text);
  // The broadcaster link (barrage_link.cpp): timer 3 and the readiness prompts (9026).
  void RefreshLiveStatus();
  void ShowReadinessPrompt(dui::WPARAM kind, dui::LPARAM text);
  // Started with the window, stopped after the core; declared first so it outlives it.
  std::unique_ptr<overlay::OverlayService> overlay_;
  void CopyOverlayAddress(int command);

  std::unique_ptr<chat::BarrageCore> core_;  // created by the constructor, never null
  // Embedded mode only: the shared block and its writer thread.
  std::unique_ptr<broadcaster::BroadcasterBridge> bridge_;
  // The live-status text of the latest refresh (empty before the first).
  QString live_status_;
  std::shared_ptr<CGiftFix> gift_adapter_;
  static constexpr int kGiftPaneRefreshMs = 100;
  QTimer gift_refresh_;  // a gift-pane change waits for it (GiftPaneChanged)
  std::unique_ptr<ChatViewFeed> chat_feed_;  // once "edit_info" is found
  std::unique_ptr<ViewProbe> probe_;  // QRBA_VIEW_PROBE only (bench/e2e)
  std::shared_ptr<CLianMaiListAdapter> lianmai_adapter_;
  std::shared_ptr<broadcaster::PkState> pk_;
  std::shared_ptr<broadcaster::CoStreamingPk> co_streaming_;
  std::shared_ptr<std::atomic<bool>> pk_restore_stop_;
  CPKAgreeWnd* open_pk_dialog_ = nullptr;
  dui::STrayIcon tray_;
  int opacity_ = 100;  // the copy of "TransBack" the alpha was last set from
  bool locked_ = false;
  bool initialised_ = false;
  bool closing_ = false;
  QString pending_chat_text_;

  dui::SChatEdit* edit_info_ = nullptr;
  dui::SSplitWnd* split_row_ = nullptr;
  dui::SListView* gift_fix_ = nullptr;
  dui::SEdit* edit_send_ = nullptr;
  dui::STabCtrl* lianmai_tab_ = nullptr;
  dui::SListView* lianmai_list_ = nullptr;
  dui::SWindow* text_livestatus_ = nullptr;
  dui::SWindow* text_viewer_ = nullptr;
  dui::SWindow* text_framelossrate_ = nullptr;
  dui::SWindow* pk_texts_[6] = {};
};

}  // namespace qr::qrba
