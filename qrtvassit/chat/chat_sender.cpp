/*
 * Sends queued lines on one worker thread, which the first accepted Enqueue starts. The worker
 * drains a bounded deque and calls the send function outside the lock. State is shared between the
 * sender and the worker's lambda, so a detached worker keeps it alive. Stop drops queued lines and
 * wakes the worker, FinishQueued lets it drain and then exit, and finished marks the end of Run.
 */
#include "qrtvassit/chat/chat_sender.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "common/win/window_messages.h"

namespace qr::chat {

struct ChatSender::State {
  explicit State(SendFunction s) : send(std::move(s)) {}

  void Run() {
    for (;;) {
      std::string line;
      {
        std::unique_lock<std::mutex> guard(lock);
        arrived.wait(guard, [this] { return stopping || finishing || !lines.empty(); });
        // stopping exits even with lines left; finishing exits only once the deque is empty, so
        // every line queued before FinishQueued is still sent.
        if (stopping || lines.empty()) break;
        line = std::move(lines.front());
        lines.pop_front();
      }
      try {
        send(line);
      } catch (const std::exception&) {
        // Out of memory for one line: the next one is tried all the same.
      }
    }
    // Set outside the lock; Finished and Stop's wait read it as the sign that Run has returned.
    finished = true;
  }

  const SendFunction send;
  mutable std::mutex lock;
  std::condition_variable arrived;
  std::deque<std::string> lines;
  size_t dropped = 0;
  bool stopping = false;
  bool finishing = false;
  std::atomic<bool> finished{false};
  std::thread worker;
};

ChatSender::ChatSender(SendFunction send) : state_(std::make_shared<State>(std::move(send))) {}

ChatSender::~ChatSender() { Stop(std::chrono::milliseconds(0)); }

bool ChatSender::Enqueue(std::string line) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // Refusals are counted as dropped: after Stop or FinishQueued, or while 32 lines already wait.
    if (s.stopping || s.finishing || s.lines.size() >= kMaxQueued) {
      ++s.dropped;
      return false;
    }
    s.lines.push_back(std::move(line));
    // The worker holds the state, so a worker left running by Stop never finds it gone.
    if (!s.worker.joinable()) s.worker = std::thread([state = state_] { state->Run(); });
  }
  s.arrived.notify_one();
  return true;
}

void ChatSender::FinishQueued() {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.finishing = true;
  }
  s.arrived.notify_all();
}

bool ChatSender::Finished() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  // A sender whose worker never started counts as finished.
  return !state_->worker.joinable() || state_->finished.load();
}

bool ChatSender::Stop(std::chrono::milliseconds limit) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.stopping = true;
    // Lines still waiting are counted as dropped before they are cleared.
    s.dropped += s.lines.size();
    s.lines.clear();
    if (!s.worker.joinable()) return true;
  }
  s.arrived.notify_all();
  if (!win::WaitServingSends([&s] { return s.finished.load(); }, limit)) {
    // On timeout the thread is detached so the caller does not block; the destructor's limit of 0
    // takes this path whenever a send is under way.
    s.worker.detach();
    return false;
  }
  s.worker.join();
  return true;
}

size_t ChatSender::DroppedCount() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->dropped;
}

}  // namespace qr::chat
