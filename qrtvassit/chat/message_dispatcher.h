// The hand-off of message bodies (message 1324) to one worker that dispatches them in
// arrival order. The handler on the user-interface thread only copies the body; the
// push worker waits on gate() before handing over the next body while the backlog is
// above the high-water mark, so a flood stays with the server, not in memory.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "common/win/window_messages.h"
#include "qrtvassit/chat/back_pressure_gate.h"

namespace chat {

struct ChatContext;

class MessageDispatcher {
 public:
  static constexpr size_t kDefaultHighWater = 20000;

  explicit MessageDispatcher(ChatContext& context, size_t high_water = kDefaultHighWater);
  // Stops the worker (see Stop).
  ~MessageDispatcher();
  MessageDispatcher(const MessageDispatcher&) = delete;
  MessageDispatcher& operator=(const MessageDispatcher&) = delete;

  // Message 1324: lParam is a NUL-terminated UTF-8 body valid during the call. Copies
  // it into the queue and returns 0 at once; never blocks on the worker.
  win::LRESULT OnMessageBody(win::LPARAM lparam);
  void Enqueue(std::string body);

  BackPressureGate& gate() { return gate_; }
  size_t Pending() const;

  // Ends the worker after the body it is handling; bodies still queued are dropped and
  // gate waiters released. The worker may be waiting for the window to handle a line,
  // so call this from another thread than the window's or after the window is
  // unregistered (its pending sends then return at once).
  void Stop();

 private:
  void Run();

  ChatContext& context_;
  BackPressureGate gate_;
  mutable std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<std::string> bodies_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace chat
