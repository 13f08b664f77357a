/*
 * Implements BarrageCore by keeping its pieces in one Parts; the chat context sits in a
 * SharedParts block, so any worker holding the context through the aliasing shared_ptr keeps the
 * whole block alive. Start builds the dispatcher and then the push channel, whose wait and wake
 * callbacks go to the dispatcher's back-pressure gate, so push bodies pause while the dispatcher's
 * backlog is over its limits. HandleMessage first filters to the core's own messages, then checks
 * thread and state and routes each to dispatcher, push channel, settings or view sync. Shutdown
 * stops push first, then lets the other workers finish under one deadline while serving their sent
 * messages.
 */
#include "qrtvassit/chat/barrage_core.h"

#include <algorithm>
#include <atomic>

#include "common/net/platform_api.h"
#include "common/win/assertion.h"
#include "qrtvassit/chat/chat_history.h"
#include "qrtvassit/chat/chat_sender.h"
#include "qrtvassit/chat/chat_view_updates.h"
#include "qrtvassit/chat/gift_pane_model.h"
#include "qrtvassit/chat/gift_thanks.h"
#include "qrtvassit/chat/message_dispatcher.h"
#include "qrtvassit/chat/system_notice.h"
#include "qrtvassit/push/barrage_messages.h"
#include "qrtvassit/push/debug_log.h"
#include "qrtvassit/push/push_channel.h"

namespace qr::chat {
namespace {

using Clock = std::chrono::steady_clock;

// What the workers use, in one shared block: a worker that outlives Shutdown's wait
// holds it (through its context) until it ends.
struct SharedParts {
  SharedParts(RunMode mode, net::RoomInfo& room) : context(mode, room) {}
  ChatContext context;
};

// Clamped so a passed deadline gives a 0 ms wait: 30 ms past reads as 0, not -30.
std::chrono::milliseconds Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

struct BarrageCore::Parts {
  // Members are built in declaration order: `shared` reads options.mode and options.room, so
  // `options` must stay declared before it, and `thanks` and `sender` need `context` already set.
  Parts(BarrageView& v, Options o)
      : view(v),
        options(std::move(o)),
        shared(std::make_shared<SharedParts>(options.mode, *options.room)),
        context(shared, &shared->context),
        thanks(context),
        sender([context = context](const std::string& line) { net::SendChatMessage(line, context->room); }) {}

  bool OnWindowThread(const char* what) const {
    const win::HWND hwnd = window.load();
    // The check's result is what every caller acts on: false for no window or another thread.
    return QR_ASSERT_TEXT("barrage", hwnd != 0 && win::IsWindowThread(hwnd), what);
  }

  BarrageView& view;
  const Options options;
  std::shared_ptr<SharedParts> shared;
  std::shared_ptr<ChatContext> context;  // aliases `shared`
  // Atomic: the thread checks read them on whatever thread a (wrong) call comes from.
  std::atomic<win::HWND> window{0};
  std::unique_ptr<MessageDispatcher> dispatcher;
  std::unique_ptr<qrba::PushChannel> push;
  GiftThanksWorker thanks;
  ChatSender sender;  // the streamer's own lines
  ChatViewSync view_sync;
  std::atomic<bool> started{false};
  std::atomic<bool> shut_down{false};
  // Copied at Shutdown, so counters() still reports it after the dispatcher has stopped.
  std::atomic<uint64_t> bodies_dropped_at_close{0};
};

BarrageCore::BarrageCore(BarrageView& view, Options options)
    : parts_(std::make_unique<Parts>(view, std::move(options))) {
  ChatContext& context = *parts_->context;
  context.line_observer = parts_->options.line_observer;
  ReadDisplayCopies(context);
  InitGiftThanks(context, parts_->options.ledger_path);
}

BarrageCore::~BarrageCore() {
  // Shutdown belongs on the window's thread; from elsewhere only the workers are
  // stopped (nothing of the window is touched).
  if (!parts_->shut_down) Shutdown();
}

void BarrageCore::Start(win::HWND window) {
  Parts& p = *parts_;
  // Stored before the check because OnWindowThread reads this handle.
  p.window = window;
  if (!p.OnWindowThread("Start on the window thread") || p.started || p.shut_down) return;
  p.started = true;
  p.context->window = window;
  // The dispatcher must exist first: the push channel takes its gate and its intake.
  p.dispatcher = std::make_unique<MessageDispatcher>(p.context, p.options.body_high_water,
                                                     p.options.byte_high_water);
  std::shared_ptr<BackPressureGate> gate = p.dispatcher->shared_gate();
  // The push worker's stop check is passed to the gate as the cancel test, and the wake callback
  // makes waiters test it again, so a stopping worker is released.
  p.push = std::make_unique<qrba::PushChannel>(
      window,
      [gate](const std::function<bool()>& stopped) { return gate->WaitBelowHighWater(stopped); },
      [gate] { gate->Wake(); }, p.dispatcher->Intake());
  p.push->context().room = p.options.room;
  qrba::DebugLog("core: started");
  if (p.context->embedded()) {
    // From now on the 180 s rule for pending thanks counts from the last alive tick.
    StoreExitTime(*p.context);
    win::SetTimer(window, qrba::kTimerAliveTick,
                  static_cast<uint32_t>(std::max<int64_t>(1, p.options.alive_tick_period.count())));
  }
  p.push->StartPushWorker();
}

void BarrageCore::AttachGiftPane() {
  Parts& p = *parts_;
  if (!p.OnWindowThread("AttachGiftPane on the window thread") || p.shut_down) return;
  // A second call adds no second placeholder.
  if (p.context->gift_pane_attached.load()) return;
  const Markup placeholder = GiftPanePlaceholderText();
  p.context->gift_pane.Add(placeholder);
  p.view.GiftPaneChanged(p.context->gift_pane);
  // Set last, so gift bodies reach the pane only once the placeholder is shown.
  p.context->gift_pane_attached = true;
}

void BarrageCore::StartThanks() {
  Parts& p = *parts_;
  if (!p.OnWindowThread("StartThanks on the window thread") || p.shut_down) return;
  // Standalone mode starts nothing.
  if (p.context->embedded()) p.thanks.Start();
}

void BarrageCore::StartPushWorker() {
  Parts& p = *parts_;
  // Before Start there is no push channel, so nothing happens.
  if (!p.OnWindowThread("StartPushWorker on the window thread") || !p.push || p.shut_down) return;
  qrba::DebugLog("core: push worker (re)started");
  p.push->StartPushWorker();
}

void BarrageCore::RestartPushWorker() { StartPushWorker(); }

bool BarrageCore::SendChatLine(std::string utf8) {
  Parts& p = *parts_;
  if (!p.OnWindowThread("SendChatLine on the window thread") || p.shut_down) return false;
  return p.sender.Enqueue(std::move(utf8));
}

std::optional<win::LRESULT> BarrageCore::HandleMessage(uint32_t msg, win::WPARAM wparam,
                                                       win::LPARAM lparam) {
  Parts& p = *parts_;
  // Filtering before the thread check lets every foreign message fall through to the window,
  // whatever the core's state.
  switch (msg) {
    case qrba::kMsgPushBody:
    case qrba::kMsgSystemNotice:
    case qrba::kMsgSettingsChanged:
    case qrba::kMsgRestartPush:
    case qrba::kMsgHeartbeatTimer:
    case qrba::kMsgThanksSettingChanged:
    case qrba::kMsgAppendChatLine:
    case qrba::kMsgRemoveGiftItem:
    case qrba::kMsgAddGiftItem:
      break;
    case win::WM_TIMER:
      // Other timer ids belong to the window.
      if (wparam != qrba::kTimerHeartbeat && wparam != qrba::kTimerAliveTick) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }
  if (!p.OnWindowThread("HandleMessage on the window thread") || p.shut_down || !p.started) {
    // Owned messages before Start or after Shutdown are answered 0 and do nothing.
    return 0;
  }
  ChatContext& context = *p.context;
  switch (msg) {
    case qrba::kMsgPushBody:
      // The push worker hands its bodies to the dispatcher itself; this is for any other
      // sender. A body a replaced worker had in flight is dropped: never bodies from two workers.
      if (!p.push->IsCurrentSender(wparam)) return 0;
      return p.dispatcher->OnMessageBody(lparam);
    case qrba::kMsgSystemNotice:
      return ShowSystemNotice(context, wparam, lparam);
    case qrba::kMsgSettingsChanged:
      OnSettingsChanged(context);
      return 0;
    case qrba::kMsgRestartPush:
      // Only the current worker's request counts: a replaced one's may still be in flight.
      if (p.push->IsCurrentSender(wparam)) StartPushWorker();
      return 0;
    case qrba::kMsgHeartbeatTimer:
      if (wparam != 0) {
        // A nonzero wParam starts the heartbeat timer, zero stops it.
        win::SetTimer(p.window, qrba::kTimerHeartbeat, qrba::kHeartbeatPeriodMs);
      } else {
        win::KillTimer(p.window, qrba::kTimerHeartbeat);
      }
      return 0;
    case qrba::kMsgThanksSettingChanged:
      OnThanksSettingChanged(context);
      return 0;
    case qrba::kMsgAppendChatLine:
    case qrba::kMsgRemoveGiftItem:
    case qrba::kMsgAddGiftItem:
      return HandleChatViewMessage(context, p.view_sync, p.view, msg, wparam, lparam);
    case win::WM_TIMER:
      // Timer 16 refreshes the stored tick; the only other timer that gets here is the heartbeat.
      if (wparam == qrba::kTimerAliveTick) {
        StoreExitTime(context);
      } else {
        p.push->OnHeartbeatTick();
      }
      return 0;
    default:
      return std::nullopt;
  }
}

void BarrageCore::Shutdown(std::chrono::milliseconds bound) {
  Parts& p = *parts_;
  // Idempotent: the destructor and the window may both call it.
  if (p.shut_down) return;
  const win::HWND window = p.window.load();
  const bool on_window_thread = window != 0 && win::IsWindowThread(window);
  // Reported only when started and the window still exists; shutdown goes on regardless.
  if (p.started && !on_window_thread && win::IsWindow(window)) {
    QR_ASSERT_TEXT("barrage", false, "Shutdown on the window thread");
  }
  // Set first, so HandleMessage answers 0 from here on.
  p.shut_down = true;
  // One deadline serves both waits below.
  const auto deadline = Clock::now() + bound;
  const auto started_at = Clock::now();

  // The push worker stops first, so nothing new arrives; the dispatcher and the chat
  // sender then finish what they hold and the thanks worker gets its stop flag. The waits
  // serve, for all of them, the messages they send this thread meanwhile (a line to
  // show, a gift item); the thanks worker is waited for at most its own short time.
  std::shared_ptr<qrba::Barrage_thread> push_worker;
  if (p.push) {
    if (on_window_thread) {
      // Timers can be killed only from the window's thread.
      win::KillTimer(window, qrba::kTimerHeartbeat);
      win::KillTimer(window, qrba::kTimerAliveTick);
    }
    // Kept before stopping, so its end can still be checked after the channel lets go of it.
    push_worker = p.push->current();
    p.push->StopPushWorker();
  }
  if (p.dispatcher) p.dispatcher->FinishQueued();
  p.sender.FinishQueued();
  p.thanks.RequestStop();
  const auto push_done = [&] { return !push_worker || !push_worker->IsRunning(); };
  const auto dispatcher_done = [&] { return !p.dispatcher || p.dispatcher->Finished(); };
  win::WaitServingSends([&] { return p.thanks.Finished() && dispatcher_done() && push_done(); },
                        std::min(Remaining(deadline), GiftThanksWorker::kStopWait));
  // A zero bound only reads whether the worker has ended.
  const bool thanks_ended = p.thanks.Stop(std::chrono::milliseconds(0));
  // Gets what the deadline has left: if the first wait took 120 ms of 500, this one waits up to
  // 380 ms.
  win::WaitServingSends([&] { return dispatcher_done() && push_done() && p.sender.Finished(); },
                        Remaining(deadline));
  const bool sender_ended = p.sender.Stop(std::chrono::milliseconds(0));
  bool dispatcher_ended = true;
  if (p.dispatcher) {
    dispatcher_ended = p.dispatcher->Stop(std::chrono::milliseconds(0));
    p.bodies_dropped_at_close = p.dispatcher->DroppedBodies();
  }
  const bool push_ended = push_done();
  // Called on every shutdown, whether or not Start ran.
  StoreExitTime(*p.context);
  qrba::DebugLog("core: shut down in " +
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    Clock::now() - started_at).count()) +
                 " ms; push " + (push_ended ? "ended" : "left running") + ", dispatcher " +
                 (dispatcher_ended ? "ended" : "left running") + ", thanks " +
                 (thanks_ended ? "ended" : "left running") + ", chat sender " +
                 (sender_ended ? "ended" : "left running"));
}

ChatContext& BarrageCore::context() { return *parts_->context; }

std::shared_ptr<ChatContext> BarrageCore::shared_context() { return parts_->context; }

LineQueue& BarrageCore::chat_queue() { return parts_->context->chat_queue; }

LineQueue& BarrageCore::gift_queue() { return parts_->context->gift_queue; }

size_t BarrageCore::PeakPendingBodies() const {
  // 0 before Start, as no dispatcher exists yet.
  return parts_->dispatcher ? parts_->dispatcher->PeakPending() : 0;
}

size_t BarrageCore::PeakPendingBytes() const {
  return parts_->dispatcher ? parts_->dispatcher->PeakPendingBytes() : 0;
}

BarrageCore::Counters BarrageCore::counters() const {
  const Parts& p = *parts_;
  Counters c;
  // Without a push channel (before Start) these counters stay 0.
  if (p.push) {
    const qrba::PushCounters& push = p.push->context().counters;
    c.connect_failures = push.connect_failures.load();
    c.broken_headers = push.broken_headers.load();
    c.configs_without_host = push.configs_without_host.load();
    c.auth_timeouts = push.auth_timeouts.load();
    c.silent_connections = push.silent_connections.load();
  }
  c.unparsable_bodies = p.context->unparsable_bodies.load();
  c.lines_dropped = p.context->chat_queue.DroppedCount() + p.context->gift_queue.DroppedCount();
  c.gate_waits = p.dispatcher ? p.dispatcher->gate().WaitsCount() : 0;
  c.bodies_dropped_at_close = p.bodies_dropped_at_close.load();
  c.own_lines_dropped = p.sender.DroppedCount();
  c.ledger_open_failures = p.context->ledger_open_failures.load();
  return c;
}

}  // namespace qr::chat
