// CBarrage: construction, initialisation, the message map, placement, opacity, the
// tray icon, the core's lines and the red frame.
#include "qrtvassit/windows/barrage_wnd.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>

#include "common/dui/app.h"
#include "common/dui/chat_edit.h"
#include "common/dui/edit.h"
#include "common/dui/list_view.h"
#include "common/dui/split_wnd.h"
#include "common/dui/tab_ctrl.h"
#include "common/win/profile.h"
#include "common/win/tick.h"
#include "qrtvassit/broadcaster/broadcaster_bridge.h"
#include "qrtvassit/broadcaster/broadcaster_window.h"
#include "qrtvassit/chat/gift_ledger.h"
#include "qrtvassit/chat/markup.h"
#include "qrtvassit/push/barrage_messages.h"
#include "qrtvassit/shell/run_mode.h"
#include "qrtvassit/shell/display_settings.h"
#include "qrtvassit/shell/settings_store.h"
#include "qrtvassit/push/barrage_messages.h"
#include "qrtvassit/windows/barrage_commands.h"
#include "qrtvassit/windows/chat_view_feed.h"
#include "qrtvassit/windows/gift_fix.h"
#include "qrtvassit/windows/opacity.h"
#include "qrtvassit/windows/view_probe.h"

namespace qr::qrba {
namespace {

// Shown once by AppendWelcome through the chat feed. DropOldest removes it together with the first
// dropped history lines.
const QString kWelcome = QStringLiteral(
    "<font1 size=\"12\" font=\"微软雅黑\" bold=\"1\" color=\"#818685\">"
    "欢迎使用Quorin弹幕助手v3.0.0.0\r\n鼠标左键拖动窗口，放置到边框可改变大小\r\n"
    "鼠标右键可固定窗口、重新连接弹幕</font1>");

// The size is passed explicitly, so the markup's UTF-16 text is taken whole and needs no
// terminator.
QString ToQString(const chat::Markup& markup) {
  const std::u16string& text = markup.text();
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Embedded mode keeps the gift ledger in the broadcaster program's data folder.
chat::BarrageCore::Options CoreOptions() {
  chat::BarrageCore::Options options;
  // bridge_ is created only when this same check says embedded, so the core's mode and the
  // bridge's existence match.
  options.mode = IsStandaloneMode() ? chat::RunMode::kStandalone : chat::RunMode::kEmbedded;
  if (!IsStandaloneMode()) options.ledger_path = chat::GiftLedgerPath();
  return options;
}

// Kept in step with pk_texts_: LookUpControls fills slot i from name i, so reordering moves which
// control each PK text lands in.
const char* const kPkTextNames[6] = {"text_curscore", "text_anch1", "text_score1",
                                     "text_anch2",    "text_score2", "text_timerPK"};

}  // namespace

// Order matters: the overlay is made before the core so its observer can go into the options, and
// the bridge after the core because it takes the core's shared context.
CBarrage::CBarrage() : dui::SHostWnd(QStringLiteral("LAYOUT:XML_BARRAGE")) {
  // Single-shot with a fixed interval. GiftPaneChanged starts it only when idle, so a burst of
  // changes yields one ShowGiftPane 100 ms after the first of them.
  gift_refresh_.setSingleShot(true);
  gift_refresh_.setInterval(kGiftPaneRefreshMs);
  QObject::connect(&gift_refresh_, &QTimer::timeout, this, [this] { ShowGiftPane(); });
  // Only these numbers may come from the broadcaster program; none carries a pointer.
  SetAcceptedFromOtherProcesses({kMsgShowWindow, kMsgSettingsChanged,
                                 kMsgThanksSettingChanged, kMsgReservedPk,
                                 kMsgCoStreamingFailed, kMsgCoStreamingSucceeded});
  WriteBarrageWindowDefaults();
  // opacity_ is the value the alpha was set from. OnSettingsChanged compares against it to skip
  // repeats.
  opacity_ = ReadBarrageDisplaySettings().opacity;
  overlay_ = std::make_unique<overlay::OverlayService>();
  chat::BarrageCore::Options options = CoreOptions();
  options.line_observer = overlay_->observer();
  // The window itself is the core's BarrageView, so the core's line and gift callbacks come back
  // to AppendChatLine, DropOldestChatLines, ReplaceChatLines and GiftPaneChanged.
  core_ = std::make_unique<chat::BarrageCore>(static_cast<chat::BarrageView&>(*this), options);
  // In standalone mode bridge_ stays null; RefreshLiveStatus and OnInitDialog test it before use.
  if (!IsStandaloneMode()) bridge_ = std::make_unique<broadcaster::BroadcasterBridge>(core_->shared_context());
  if (auto* app = dui::SApplication::Instance()) app->AddMessageFilter(this);
}

// Teardown order: the filter goes first, the core stops before the overlay whose observer it was
// given, and the paint callback is cleared before probe_ is destroyed with the members.
CBarrage::~CBarrage() {
  if (auto* app = dui::SApplication::Instance()) app->RemoveMessageFilter(this);
  // No null check, since the constructor always creates core_.
  core_->Shutdown();
  if (edit_info_) edit_info_->SetOnPainted(nullptr);
  overlay_->Stop();
  StopCoStreamingWorkers();
  tray_.Delete();
  // Only a window whose native window was created is destroyed here.
  if (IsWindowCreated()) DestroyWindow();
}

// Dispatch order: the show/hide message is answered first. Co-streaming handlers and then the core
// may each claim a message before the window's own switch. Anything unclaimed goes to the base
// host window.
bool CBarrage::ProcessWindowMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam,
                                    dui::LRESULT& result) {
  // Handled cases that set no answer report 0.
  result = 0;
  if (msg == kMsgShowWindow) {
    // Only lParam exactly 1 starts a push worker and shows the window; any other value, 0
    // included, hides it.
    if (lparam == 1) {
      StartPushWorker();
      ShowWindow(dui::SW_SHOW);
    } else {
      ShowWindow(dui::SW_HIDE);
    }
    return true;
  }
  if (msg == kMsgSettingsChanged) OnSettingsChanged();  // then the core's copies below
  if (HandleCoStreamingMessage(msg, wparam, lparam)) return true;
  // An empty optional means the core declined, and the switch below gets the message. Any value,
  // even 0, ends dispatch with that result.
  if (std::optional<win::LRESULT> answer = core_->HandleMessage(msg, wparam, lparam)) {
    result = *answer;
    return true;
  }
  switch (msg) {
    case kMsgReservedPk:
      return true;  // no effect
    case kMsgTrayIcon:
      // The tray callback carries the mouse message in lParam. The menu opens only on right-button
      // release, and not while the window is disabled.
      if (static_cast<uint32_t>(lparam) == win::WM_RBUTTONUP && IsWindowEnabled()) ShowTrayMenu();
      return true;
    case kMsgCoStreamingPrompt:
      ShowReadinessPrompt(wparam, lparam);
      return true;
    case win::WM_COMMAND:
      // Only a high word of 0 is acted on. Commands 5 and 6 copy an overlay address, and any other
      // id goes to OnMenuCommand. A nonzero high word is still reported handled but does nothing.
      if (win::HiWord(wparam) == 0 && (win::LoWord(wparam) == menu::kCopyOverlayChat ||
                                        win::LoWord(wparam) == menu::kCopyOverlayGifts)) {
        CopyOverlayAddress(win::LoWord(wparam));
      } else if (win::HiWord(wparam) == 0) {
        OnMenuCommand(win::LoWord(wparam));
      }
      return true;
    case win::WM_CLOSE:
      CloseSequence();
      return true;
    case win::WM_SYSCOMMAND:
      if (locked_) return true;  // a fixed window is neither moved, minimised nor closed
      break;
    case win::WM_INITDIALOG:
      OnInitDialog();
      return true;
    case win::WM_RBUTTONDOWN:
      ShowContextMenu();
      return true;
    case win::WM_MOUSEWHEEL:
      if (RouteWheel(wparam, lparam)) return true;
      break;
    case win::WM_NCHITTEST:
      // Every hit test is answered here, so the base class never computes its own.
      result = HitTest(lparam);
      return true;
    case win::WM_TIMER:
      OnTimer(wparam);
      return true;
    default:
      break;
  }
  return dui::SHostWnd::ProcessWindowMessage(msg, wparam, lparam, result);
}

// Create delivers WM_INITDIALOG; start-up may deliver it again. Initialisation runs once.
void CBarrage::OnInitDialog() {
  if (initialised_) return;
  initialised_ = true;
  SetPaintOver(true);
  // Each cached control may stay null when the layout lacks it; later code checks before use.
  LookUpControls();
  InitCoStreaming();
  if (auto* unlock = FindChildByName(QStringLiteral("btn_unlock"))) unlock->SetVisible(true);
  if (auto* lock = FindChildByName(QStringLiteral("btn_lock"))) lock->SetVisible(false);

  const bool standalone = IsStandaloneMode();
  const char* const status_row[] = {"status", "viewer", "frame_lossrate",
                                    "text_livestatus", "text_viewer", "text_framelossrate"};
  // Standalone mode hides all six live-status labels and texts; embedded mode keeps them and hides
  // the title instead.
  if (standalone) {
    for (const char* name : status_row)
      if (auto* control = FindChildByName(QString::fromLatin1(name))) control->SetVisible(false);
  } else if (auto* title = FindChildByName(QStringLiteral("DMAssit_Title"))) {
    title->SetVisible(false);
  }
  // The live-status timer starts even without a chat view. Everything after the early return below
  // needs edit_info.
  SetTimer(kTimerLiveStatus, 500);
  // Without the chat view there is no feed, core start, tray icon, topmost or click-through timer,
  // welcome text or gift adapter.
  if (!edit_info_) return;
  chat_feed_ = std::make_unique<ChatViewFeed>(edit_info_);
  probe_ = ViewProbe::FromEnvironment();
  // The callback captures this; the destructor clears it.
  if (probe_) edit_info_->SetOnPainted([this] { probe_->ViewPainted(); });

  ShowPKPane(false);
  edit_info_->ScrollToEnd();
  overlay_->Start();  // both modes; off when "[Overlay]" "Enable" is 0
  // The core gets the native handle, which is where its workers post their window messages.
  core_->Start(GetHwnd());
  SetToolWindow(true);
  PlaceBesideBroadcaster();
  // StartupAlpha maps a percent into 70-223: 100 gives 100*153/100+70 = 223, and 50 gives 76+70 =
  // 146.
  ApplyOpacity(StartupAlpha(opacity_));
  AddTrayIcon();
  SetTimer(kTimerTopmost, 1000);
  SetTimer(kTimerClickThrough, 100);
  AppendWelcome();

  // GiftPaneChanged ignores changes until gift_adapter_ is set, so it must exist before
  // AttachGiftPane adds the placeholder.
  gift_adapter_ = std::make_shared<CGiftFix>(core_->context().gift_pane);
  if (gift_fix_) gift_fix_->SetAdapter(gift_adapter_);
  core_->AttachGiftPane();  // the core adds the placeholder to model and view
  core_->StartThanks();
  if (bridge_) bridge_->StartWriter();
  StartPkRestore();
}

void CBarrage::CopyOverlayAddress(int command) {
  // Command 6 picks the gift page; any other command picks the chat page.
  const std::string address =
      command == menu::kCopyOverlayGifts ? overlay_->GiftsAddress() : overlay_->ChatAddress();
  if (address.empty()) return;  // the overlay is off or found no free port
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(address));
}

void CBarrage::LookUpControls() {
  text_livestatus_ = FindChildByName(QStringLiteral("text_livestatus"));
  text_viewer_ = FindChildByName(QStringLiteral("text_viewer"));
  text_framelossrate_ = FindChildByName(QStringLiteral("text_framelossrate"));
  edit_info_ = FindChildByName2<dui::SChatEdit>(QStringLiteral("edit_info"));
  split_row_ = FindChildByName2<dui::SSplitWnd>(QStringLiteral("split_row"));
  gift_fix_ = FindChildByName2<dui::SListView>(QStringLiteral("gift_fix"));
  edit_send_ = FindChildByName2<dui::SEdit>(QStringLiteral("edit_send"));
  // Six fixed slots; ShowPKPane acts only when all six were found.
  for (int i = 0; i < 6; ++i) pk_texts_[i] = FindChildByName(QString::fromLatin1(kPkTextNames[i]));
  lianmai_tab_ = FindChildByName2<dui::STabCtrl>(QStringLiteral("lianmai_tab"));
  lianmai_list_ = FindChildByName2<dui::SListView>(QStringLiteral("lianmai_list"));
}

// Beside the broadcaster window when it runs: right edge on its left edge, own top kept.
void CBarrage::PlaceBesideBroadcaster() {
  // A missing broadcaster window and a failed rect lookup both take the else branch.
  const win::HWND beside = broadcaster::FindBroadcasterWindow();
  const QRect own = GetWindowRect();
  SetTopmost(true);
  const std::optional<win::Rect> other = beside ? win::GetWindowRect(beside) : std::nullopt;
  if (other) {
    // Example: broadcaster left edge at 900 and own width 340 give x = 560, so the right edge
    // meets 900; top and size are unchanged.
    SetWindowPos(QRect(other->left - own.width(), own.top(), own.width(), own.height()));
    // Shown only when StartupShowCommand is nonzero; otherwise the window waits hidden for message
    // 3030 to show it.
    ShowWindow(StartupShowCommand() != 0 ? dui::SW_SHOW : dui::SW_HIDE);
  } else {
    // Without a broadcaster window, the position is rewritten unchanged and the window is shown.
    SetWindowPos(own);
    ShowWindow(dui::SW_SHOW);
  }
}

void CBarrage::ApplyOpacity(int alpha) {
  SetWindowAlpha(alpha);
  update();
}

void CBarrage::AddTrayIcon() {
  QIcon icon;
  if (auto* app = dui::SApplication::Instance()) icon = QIcon(app->LoadPixmap(QStringLiteral("icon:128")));
  tray_.Add(GetHwnd(), 0, kMsgTrayIcon, icon, QStringLiteral("Quorin弹幕助手"));
}

void CBarrage::AppendWelcome() { chat_feed_->ShowWelcome(kWelcome); }

// Message 3033: the opacity is the window's; font size and colour are the core's copies.
void CBarrage::OnSettingsChanged() {
  // Only a changed opacity reapplies the alpha. It uses ChangedAlpha, which is 10 lower than
  // StartupAlpha: 100 gives 213.
  const int opacity = ReadBarrageDisplaySettings().opacity;
  if (opacity != opacity_) {
    opacity_ = opacity;
    ApplyOpacity(ChangedAlpha(opacity));
  }
}

void CBarrage::OnTimer(uintptr_t id) {
  if (id == kTimerTopmost) KeepTopmost();
  else if (id == kTimerClickThrough) FollowCursorWhileLocked();
  else if (id == kTimerLiveStatus) RefreshLiveStatus();
  else OnPkTimer(id);
}

// Not while a modal dialog or a menu of the program is open: raising the window would
// cover them.
void CBarrage::KeepTopmost() {
  if (!IsWindowEnabled() || isActiveWindow() || !isVisible()) return;
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
  SetTopmost(true);
  raise();
}

void CBarrage::AppendChatLine(const chat::Markup& line) {
  // Lines that arrive before OnInitDialog made the feed, or when there is no chat view, are
  // dropped, not queued.
  if (!chat_feed_) return;
  chat_feed_->Append(ToQString(line));
  if (probe_) probe_->LineAppended(line.text());
}

void CBarrage::DropOldestChatLines(size_t count) {
  if (chat_feed_) chat_feed_->DropOldest(count);
}

void CBarrage::ReplaceChatLines(const std::vector<chat::Markup>& lines) {
  if (!chat_feed_) return;
  std::vector<QString> texts;
  texts.reserve(lines.size());
  for (const chat::Markup& line : lines) texts.push_back(ToQString(line));
  chat_feed_->Replace(texts);
  // An empty list reports an empty last line to the probe.
  if (probe_) probe_->LinesReplaced(lines.size() > 0 ? lines.back().text() : std::u16string());
}

// The list shows the model again at most every kGiftPaneRefreshMs: in a raid, gifts
// arrive far faster than anyone reads the pane, and each showing redraws its rows.
void CBarrage::GiftPaneChanged(const chat::GiftPaneModel& /*pane: the adapter reads it*/) {
  // A change that arrives while the timer runs is folded into the pending refresh, because the
  // adapter reads the model only when ShowGiftPane runs.
  if (!gift_adapter_ || gift_refresh_.isActive()) return;
  gift_refresh_.start();
}

void CBarrage::ShowGiftPane() {
  if (!gift_adapter_) return;
  // The list rereads the model, then scrolls to the newest gift.
  gift_adapter_->NotifyDataSetChanged();
  if (gift_fix_) gift_fix_->ScrollToEnd();
}

void CBarrage::ShowPKPane(bool show) {
  if (!split_row_) return;
  // If any of the six PK texts is missing, nothing changes, not even the pane.
  for (dui::SWindow* text : pk_texts_)
    if (!text) return;
  // Scores are filled in before the texts become visible.
  if (show) ShowPkScores();  // names and scores from the PK state
  for (dui::SWindow* text : pk_texts_) text->SetVisible(show);
  split_row_->ShowPane(2, show);
}

// A red frame along the window's edges, 3 pixels wide, over everything painted.
void CBarrage::OnPaintOver(QPainter& painter) {
  QPen pen(QColor(255, 0, 0));
  pen.setWidth(3);
  painter.save();
  painter.setPen(pen);
  const int w = width();
  const int h = height();
  // The corners are traced from the top-left and back to it, which closes the frame. The pen is
  // centred on the edges, so part of its width lies outside the widget and is clipped.
  const QPoint corners[] = {{0, 0}, {0, h}, {w, h}, {w, 0}, {0, 0}};
  painter.drawPolyline(corners, 5);
  painter.restore();
}

}  // namespace qr::qrba
