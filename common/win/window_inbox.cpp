/*
 * ThreadInbox keeps one thread's queued messages under a mutex, and each Enqueue posts one
 * dispatcher task. That task delivers whatever message is at the front, since a blocked sender on
 * that thread may already have served the queue through WaitServingSends. queued_sends_ counts the
 * queued messages that carry a reply, and every pop keeps it in step. A task destroyed unrun calls
 * EndOfLoop, which marks the loop ended and answers the queued sends with 0; after that, Enqueue
 * refuses new messages.
 */
#include "common/win/window_inbox.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qr::win::detail {
namespace {

// Rides in every task posted for a queued message. A task destroyed without having
// run means the dispatcher's loop has ended for good (see dispatcher.h), so nothing
// queued will ever be delivered.
struct DeliveryToken {
  bool ran = false;
  std::function<void()> deliver_front;
  std::function<void()> end_of_loop;
  ~DeliveryToken() {
    if (!ran && end_of_loop) end_of_loop();
  }
};

void AnswerWithZero(std::vector<QueuedMessagePtr>& messages) {
  for (auto& m : messages) {
    if (m->reply) m->reply(0);
  }
}

}  // namespace

ThreadInbox::ThreadInbox(std::shared_ptr<Dispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)) {}

bool ThreadInbox::Enqueue(QueuedMessagePtr message) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (loop_ended_ || !dispatcher_) {
      lock.unlock();
      if (message->reply) message->reply(0);
      return false;
    }
    // Only sends are counted, because waiters sleep while no send is queued; a queued post alone
    // does not stop a wait.
    if (message->reply) ++queued_sends_;
    messages_.push_back(std::move(message));
  }
  wake_.notify_all();

  // The inbox must already be owned by a shared_ptr. The lambdas keep it alive until the task runs
  // or is destroyed.
  auto self = shared_from_this();
  auto token = std::make_shared<DeliveryToken>();
  token->deliver_front = [self] { self->DeliverFront(); };
  token->end_of_loop = [self] { self->EndOfLoop(); };
  return dispatcher_->Post([token = std::move(token)] {
    token->ran = true;
    token->deliver_front();
  });
}

// The message delivered is not necessarily the one this task was posted for; because every Enqueue
// posts one task, the tasks are never fewer than the messages.
void ThreadInbox::DeliverFront() {
  QueuedMessagePtr message;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (messages_.empty()) return;  // a blocked sender of this thread took it already
    message = std::move(messages_.front());
    messages_.pop_front();
    if (message->reply) --queued_sends_;
  }
  Deliver(*message);
}

// Can run once for each task destroyed unrun; later calls find the queue empty. The replies run
// after the lock is released, so a reply callback that re-enters the inbox does not deadlock.
void ThreadInbox::EndOfLoop() {
  std::vector<QueuedMessagePtr> orphans;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loop_ended_ = true;
    orphans.assign(messages_.begin(), messages_.end());
    messages_.clear();
    queued_sends_ = 0;
  }
  wake_.notify_all();
  AnswerWithZero(orphans);
}

// The deque is rebuilt so the messages kept stay in their order.
void ThreadInbox::DropWindow(HWND hwnd) {
  std::vector<QueuedMessagePtr> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<QueuedMessagePtr> kept;
    for (auto& m : messages_) {
      if (m->hwnd != hwnd) {
        kept.push_back(std::move(m));
        continue;
      }
      if (m->reply) --queued_sends_;
      dropped.push_back(std::move(m));
    }
    messages_.swap(kept);
  }
  AnswerWithZero(dropped);
}

// Posts queued ahead of a send are delivered too. The lock is released around Deliver, so handlers
// may enqueue or notify.
void ThreadInbox::WaitServingSends(const std::function<bool()>& finished) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!finished()) {
    if (queued_sends_ == 0) {
      wake_.wait(lock);
      continue;
    }
    // Handle in queue order up to the send, so a window's messages keep their order.
    QueuedMessagePtr message = std::move(messages_.front());
    messages_.pop_front();
    if (message->reply) --queued_sends_;
    lock.unlock();
    Deliver(*message);
    message.reset();  // what an undelivered post owns is released outside the lock
    lock.lock();
  }
}

bool ThreadInbox::WaitServingSendsUntil(const std::function<bool()>& done,
                                        std::chrono::steady_clock::time_point deadline) {
  constexpr auto kPollStep = std::chrono::milliseconds(2);
  for (;;) {
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    if (queued_sends_ == 0) {
      // Waits at most 2 ms, or until the deadline if that is sooner, so `done` is checked again
      // even without a notify.
      wake_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kPollStep, deadline - now));
      continue;
    }
    QueuedMessagePtr message = std::move(messages_.front());
    messages_.pop_front();
    if (message->reply) --queued_sends_;
    lock.unlock();
    // The message is released after the lock is given up, when it goes out of scope at the end of
    // the iteration.
    Deliver(*message);
  }
}

void ThreadInbox::Notify(const std::function<void()>& change) {
  {
    // Running the change under the lock means a waiter cannot miss it between checking `finished`
    // and starting to wait.
    std::lock_guard<std::mutex> lock(mutex_);
    change();
  }
  wake_.notify_all();
}

}  // namespace qr::win::detail
