// Internal: the queue of messages sent or posted to the windows of one dispatcher's
// thread, and the wait of a blocked sender.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "common/win/window_messages.h"

namespace qr::win::detail {

// What a posted message owns (see PostOwnedMessage): runs its release when destroyed,
// unless the message reached its handler first. Every path that drops a message
// undelivered (the window gone, the loop ended, the queue emptied at unregister) ends
// in this destructor, so none of them has to know about owned messages.
class ReleaseUnlessDelivered {
 public:
  ReleaseUnlessDelivered() = default;
  explicit ReleaseUnlessDelivered(std::function<void()> release) : release_(std::move(release)) {}
  ReleaseUnlessDelivered(ReleaseUnlessDelivered&& other) noexcept
      : release_(std::exchange(other.release_, nullptr)) {}
  ReleaseUnlessDelivered& operator=(ReleaseUnlessDelivered&& other) noexcept {
    if (this != &other) {
      Run();
      release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
  }
  ReleaseUnlessDelivered(const ReleaseUnlessDelivered&) = delete;
  ReleaseUnlessDelivered& operator=(const ReleaseUnlessDelivered&) = delete;
  ~ReleaseUnlessDelivered() { Run(); }

  // The handler is about to run: from here on the message is the handler's.
  void Delivered() { release_ = nullptr; }

 private:
  void Run() {
    if (auto release = std::exchange(release_, nullptr)) release();
  }

  std::function<void()> release_;
};

struct QueuedMessage {
  HWND hwnd = 0;
  uint32_t msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  // Set for a send: called exactly once, with the handler's result or 0.
  std::function<void(LRESULT)> reply;
  // Set for an owned post.
  ReleaseUnlessDelivered owned;
};
using QueuedMessagePtr = std::shared_ptr<QueuedMessage>;

// Runs a dequeued message: the handler of its window (when still registered), then the
// reply. A message whose window is gone keeps what it owns, released when it dies.
// Defined by the registry.
void Deliver(QueuedMessage& message);

class ThreadInbox : public std::enable_shared_from_this<ThreadInbox> {
 public:
  explicit ThreadInbox(std::shared_ptr<Dispatcher> dispatcher);

  const std::shared_ptr<Dispatcher>& dispatcher() const { return dispatcher_; }

  // Queues the message and asks the dispatcher to deliver it. False when the loop has
  // ended: the message is not queued (a send is answered with 0).
  bool Enqueue(QueuedMessagePtr message);

  // Removes the queued messages of a window; the sends among them are answered with 0.
  void DropWindow(HWND hwnd);

  // Blocks the calling thread (this inbox's thread) until `finished()` holds, handling
  // meanwhile the messages sent to this thread. `finished` is read under the inbox lock;
  // whoever changes it must do so through Notify.
  void WaitServingSends(const std::function<bool()>& finished);
  // The same with a deadline, for a condition no one reports through Notify: `done` is
  // read outside the inbox lock, every few milliseconds and after every message.
  // True when `done()` held before the deadline.
  bool WaitServingSendsUntil(const std::function<bool()>& done,
                             std::chrono::steady_clock::time_point deadline);
  // Changes state read by a waiting `finished` and wakes the waiter.
  void Notify(const std::function<void()>& change);

 private:
  void DeliverFront();
  void EndOfLoop();

  std::shared_ptr<Dispatcher> dispatcher_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QueuedMessagePtr> messages_;
  size_t queued_sends_ = 0;
  bool loop_ended_ = false;
};

}  // namespace qr::win::detail
