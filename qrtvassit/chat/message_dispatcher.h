// The hand-off of message bodies (message 1324) to one worker that dispatches them in
// arrival order. The handler on the user-interface thread only copies the body; the
// push worker waits on gate() before handing over the next body while the backlog is
// above its limits (bodies or bytes), so a flood stays with the server, not in memory.
//
// Lifetime: the queue, the gate and the context are shared with the worker thread, so
// a worker that outlives a bounded Stop finds everything it uses still there.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "common/win/window_messages.h"
#include "qrtvassit/chat/back_pressure_gate.h"

namespace qr::chat {

struct ChatContext;

class MessageDispatcher {
 public:
  static constexpr size_t kDefaultHighWater = 20000;

  explicit MessageDispatcher(std::shared_ptr<ChatContext> context,
                             size_t high_water = kDefaultHighWater,
                             size_t byte_limit = BackPressureGate::kDefaultByteLimit);
  // Stops the worker (see Stop) and waits for it without a limit.
  ~MessageDispatcher();
  MessageDispatcher(const MessageDispatcher&) = delete;
  MessageDispatcher& operator=(const MessageDispatcher&) = delete;

  // Message 1324: lParam is a NUL-terminated UTF-8 body valid during the call. Copies
  // it into the queue and returns 0 at once; never blocks on the worker.
  win::LRESULT OnMessageBody(win::LPARAM lparam);
  void Enqueue(std::string body);

  BackPressureGate& gate();
  std::shared_ptr<BackPressureGate> shared_gate();
  size_t Pending() const;
  // The largest backlog seen (bodies, bytes), for tests and diagnostics.
  size_t PeakPending() const;
  size_t PeakPendingBytes() const;

  // Ends the worker after the body it is handling; bodies still queued are dropped and
  // gate waiters released. Waits up to `limit` for the worker; on a window's thread it
  // handles meanwhile the messages sent to it (the worker may be waiting for the window
  // to show a line). A worker still running after `limit` is left to end by itself.
  // True when the worker has ended.
  bool Stop(std::chrono::milliseconds limit = std::chrono::milliseconds::max());
  // The first half of Stop: the worker ends after its current body; nothing is waited for.
  void RequestStop();
  // Closing: no more bodies are taken (the gate closes); the worker ends once it has
  // dispatched what the queue holds. Stop afterwards drops what is still left.
  void FinishQueued();
  bool Finished() const;
  // Bodies a stop dropped unhandled (diagnostics).
  size_t DroppedBodies() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace qr::chat
