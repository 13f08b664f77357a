// The assistant's headless core: the chat context, the body dispatcher, the push
// channel wired to the dispatcher's back-pressure gate, the gift-thanks worker and the
// two line queues to the broadcaster program. The barrage window creates one, gives it
// a view, forwards the messages the core owns and shuts it down when it closes; the
// window itself only lays out, draws and forwards.
//
// Contract between the core and its window (the implementation follows this header):
// - Every BarrageView call is made on the window's thread, from HandleMessage.
// - HandleMessage answers 1324, 1325, 3033, 4029, 5032, 5033, 6024, 6025, 6026, the
//   heartbeat tick (WM_TIMER with timer id 15) and the alive tick (timer 16); it returns std::nullopt for every other
//   message, which the window then handles itself. For 3033 the window re-reads its
//   opacity itself and then forwards the message (the core re-reads the font copies and
//   the thanks switch). After Shutdown the owned messages are answered 0 and do nothing.
// - Start, AttachGiftPane, StartThanks, StartPushWorker, RestartPushWorker, SendChatLine
//   and Shutdown run on the window's thread (checked: a call from elsewhere is reported and ignored).
// - Order: construct, Start, AttachGiftPane, StartThanks ... Shutdown, then the window
//   unregisters. Shutdown: the heartbeat timer and the push client stop (a worker
//   waiting at the back-pressure gate is woken and drops what it had not handed over),
//   the dispatcher takes nothing new and dispatches what it holds, the thanks worker
//   gets its stop flag (it takes no row after that), the chat sender takes no new line;
//   then the workers are waited for,
//   all together at most `bound`, while the window thread keeps handling the messages
//   they send. Bodies not dispatched by then are dropped and counted. A worker still
//   running after that keeps what it uses (shared) and ends by itself. Embedded mode
//   stores the closing tick ("EXitTime"),
//   which it also refreshes from Start on while the window runs.
//   Destroy the core only after the window has unregistered: until then a late
//   worker's message still reaches HandleMessage.
// The threads and hand-offs are mapped in qrtvassit/README.md.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/net/room_info.h"
#include "common/win/window_messages.h"
#include "qrtvassit/chat/chat_context.h"

namespace qr::chat {

class Markup;  // escaped chat markup (markup.h)

// What the core shows through the window. Implemented by the barrage window and, in a
// few lines, by tests.
class BarrageView {
 public:
  virtual ~BarrageView() = default;
  // Append one line at the end of the chat view, scrolled to the end (6024).
  virtual void AppendChatLine(const Markup& line) = 0;
  // The history dropped its `count` oldest lines, which the view shows: the view drops
  // them too (6024 after a history trim).
  virtual void DropOldestChatLines(size_t count) = 0;
  // The chat view shows exactly these lines, each on a line of its own (6024 when the
  // view is more than a screenful behind: the newest lines).
  virtual void ReplaceChatLines(const std::vector<Markup>& lines) = 0;
  // The gift pane's model (context().gift_pane, the pane's one list) changed: show it
  // again, scrolled to its end (6025, 6026).
  virtual void GiftPaneChanged(const GiftPaneModel& pane) = 0;
};

class BarrageCore {
 public:
  struct Options {
    RunMode mode = RunMode::kStandalone;
    // Embedded mode: the gift ledger file ("BarrageThink.data" of the data folder).
    std::string ledger_path;
    // The room record the push worker refreshes and the dispatcher reads.
    net::RoomInfo* room = &net::ProcessRoomInfo();
    // Back-pressure: the push worker waits while more bodies or bytes are queued.
    size_t body_high_water = 20000;
    size_t byte_high_water = size_t{64} << 20;
    // Embedded mode: how often "EXitTime" is refreshed while the window runs (timer 16,
    // kAliveTickPeriodMs), so a run that ends without its close sequence still counts.
    std::chrono::milliseconds alive_tick_period{30000};
    // Receives every finished line as parts (line_observer.h).
    std::shared_ptr<LineObserver> line_observer;
  };

  // Failures and waits since construction, for support (see also the debug log). Any
  // thread, once Start has returned.
  struct Counters {
    uint64_t connect_failures = 0;
    uint64_t broken_headers = 0;
    uint64_t configs_without_host = 0;
    uint64_t auth_timeouts = 0;       // connections dropped: no authentication reply
    uint64_t silent_connections = 0;  // connections dropped: nothing received for too long
    uint64_t unparsable_bodies = 0;
    uint64_t lines_dropped = 0;  // by the caps of the two line queues
    uint64_t gate_waits = 0;     // hand-offs that found the back-pressure gate shut
    uint64_t bodies_dropped_at_close = 0;  // received, but not dispatched within the close bound
    uint64_t own_lines_dropped = 0;  // the streamer's lines refused (queue full) or unsent at close
    uint64_t ledger_open_failures = 0;  // embedded mode: the ledger file is unusable
  };

  // Construction (the window's construction steps): display copies from the settings;
  // embedded mode: the thanks switch from "IsThink", the ledger opened and emptied when
  // "EXitTime" is more than 180 s old.
  BarrageCore(BarrageView& view, Options options);
  ~BarrageCore();  // Shutdown() when not done yet
  BarrageCore(const BarrageCore&) = delete;
  BarrageCore& operator=(const BarrageCore&) = delete;

  // Initialisation, in the window's order:
  // Start (step 9): the window is registered; starts the dispatcher and the push worker.
  void Start(win::HWND window);
  // Step 16: the gift pane's list view exists; adds the placeholder entry (model and
  // view) and lets gift bodies reach the pane from now on.
  void AttachGiftPane();
  // Step 17: embedded mode starts the gift-thanks worker; standalone mode does nothing.
  void StartThanks();

  std::optional<win::LRESULT> HandleMessage(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam);

  // Message 3030 with lParam 1: stops a running worker first, then starts a new one.
  void StartPushWorker();
  // Menu commands 1 and 31, message 4029.
  void RestartPushWorker();

  // The send box: queues one UTF-8 line for the chat sender, which sends the lines one
  // at a time in order; false when refused (queue full, or closing). Window thread.
  bool SendChatLine(std::string utf8);

  // Close sequence: stops push, dispatcher and thanks within `bound`; idempotent.
  void Shutdown(std::chrono::milliseconds bound = std::chrono::milliseconds(500));

  ChatContext& context();
  // The same, shared: a worker that may outlive the core (the broadcaster writer, the
  // co-streaming and PK workers) keeps the context and its line queues alive with it.
  std::shared_ptr<ChatContext> shared_context();
  Counters counters() const;
  // The line queues to the broadcaster program (chat lines, gift-pane updates); the
  // only ones: embedded mode fills them, the broadcaster bridge's writer empties them.
  LineQueue& chat_queue();
  LineQueue& gift_queue();
  // The largest backlog the dispatcher had (bodies, bytes).
  size_t PeakPendingBodies() const;
  size_t PeakPendingBytes() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace qr::chat
