// The hand-off of message bodies to one worker that dispatches them in arrival order.
// The push worker enqueues each body itself (Intake) and never waits for the window
// thread; a body sent to the window as message 1324 is only copied in (OnMessageBody).
// The push worker waits on gate() before handing over the next body while the backlog
// is above its limits (bodies or bytes), so a flood stays with the server, not in memory.
//
// Lifetime: the queue, the gate and the context are shared with the worker thread, so
// a worker that outlives a bounded Stop finds everything it uses still there.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
  // Enqueue for a producer on another thread that may outlive this object (the push
  // worker): the returned function holds the queue (shared), copies the body in and
  // never blocks on the worker; once the queue is closed (stop, close) it drops bodies.
  std::function<void(std::string_view body)> Intake();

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
