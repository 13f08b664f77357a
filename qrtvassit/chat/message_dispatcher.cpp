/*
 * Moves message bodies off the calling thread into a queue that one worker thread drains, parsing
 * and dispatching each body in arrival order against the shared chat context. Every enqueue and
 * pop republishes the queue's count and bytes to a back-pressure gate, so producers can be held
 * back. Shutdown has two forms: RequestStop discards what is queued, while FinishQueued lets the
 * worker dispatch it first. Both close the gate and refuse new bodies. The worker thread and any
 * Intake callable hold the state by shared pointer, so it can outlive the dispatcher object.
 */
#include "qrtvassit/chat/message_dispatcher.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/dispatch.h"

namespace qr::chat {

struct MessageDispatcher::State {
  State(std::shared_ptr<ChatContext> c, size_t high_water, size_t byte_limit)
      : context(std::move(c)), gate(std::make_shared<BackPressureGate>(high_water, byte_limit)) {}

  // Published under the queue lock: otherwise a pop reported in between could be
  // overwritten by this older, higher level and leave the gate shut on a short queue.
  void PublishLevelLocked() {
    gate->SetLevel(bodies.size(), bytes);
    peak = std::max(peak, bodies.size());
    peak_bytes = std::max(peak_bytes, bytes);
  }

  void Enqueue(std::string body) {
    {
      std::lock_guard<std::mutex> guard(lock);
      // Bodies that arrive after either shutdown request are ignored and are not counted as
      // dropped.
      if (stopping || finishing) return;
      bytes += body.size();
      bodies.push_back(std::move(body));
      PublishLevelLocked();
    }
    arrived.notify_one();
  }

  void Run() {
    BodyParser parser;
    for (;;) {
      std::string body;
      {
        std::unique_lock<std::mutex> guard(lock);
        arrived.wait(guard, [this] { return stopping || finishing || !bodies.empty(); });
        // When finishing, the loop keeps going while bodies remain and ends at the first check
        // that finds the queue empty.
        if (stopping || bodies.empty()) break;  // stopped, or closing with nothing left
        body = std::move(bodies.front());
        bodies.pop_front();
        bytes -= body.size();
        PublishLevelLocked();
      }
      // Dispatched outside the queue lock so producers can keep enqueueing during a slow body. The
      // parser is reused across bodies.
      DispatchMessageBody(*context, body, parser);
    }
    finished = true;
  }

  std::shared_ptr<ChatContext> context;
  std::shared_ptr<BackPressureGate> gate;
  mutable std::mutex lock;
  std::condition_variable arrived;
  std::deque<std::string> bodies;
  size_t bytes = 0;
  size_t peak = 0;
  size_t peak_bytes = 0;
  bool stopping = false;
  bool finishing = false;  // closing: dispatch what is queued, take nothing new
  size_t dropped = 0;
  std::atomic<bool> finished{false};
  std::thread worker;
};

MessageDispatcher::MessageDispatcher(std::shared_ptr<ChatContext> context, size_t high_water,
                                     size_t byte_limit)
    : state_(std::make_shared<State>(std::move(context), high_water, byte_limit)) {
  state_->worker = std::thread([state = state_] { state->Run(); });
}

MessageDispatcher::~MessageDispatcher() { Stop(); }

win::LRESULT MessageDispatcher::OnMessageBody(win::LPARAM lparam) {
  const char* body = reinterpret_cast<const char*>(lparam);
  // The pointer is read as a NUL-terminated string and copied into a std::string during this call,
  // so the sender's buffer needs to last only until the call returns.
  if (body != nullptr) Enqueue(body);
  return 0;
}

void MessageDispatcher::Enqueue(std::string body) { state_->Enqueue(std::move(body)); }

std::function<void(std::string_view body)> MessageDispatcher::Intake() {
  // Once the dispatcher is destroyed, its Stop has set stopping, so a later call through this
  // callable enqueues nothing.
  return [state = state_](std::string_view body) { state->Enqueue(std::string(body)); };
}

BackPressureGate& MessageDispatcher::gate() { return *state_->gate; }

std::shared_ptr<BackPressureGate> MessageDispatcher::shared_gate() { return state_->gate; }

size_t MessageDispatcher::Pending() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->bodies.size();
}

size_t MessageDispatcher::PeakPending() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->peak;
}

size_t MessageDispatcher::PeakPendingBytes() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->peak_bytes;
}

void MessageDispatcher::RequestStop() {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.stopping = true;
    // Discarded bodies are counted so that DroppedBodies can report them.
    s.dropped += s.bodies.size();
    s.bodies.clear();
    s.bytes = 0;
  }
  s.arrived.notify_all();
  s.gate->Close();
}

void MessageDispatcher::FinishQueued() {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.finishing = true;
  }
  s.arrived.notify_all();
  s.gate->Close();
}

bool MessageDispatcher::Finished() const { return state_->finished.load(); }

size_t MessageDispatcher::DroppedBodies() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->dropped;
}

bool MessageDispatcher::Stop(std::chrono::milliseconds limit) {
  State& s = *state_;
  RequestStop();
  if (!s.worker.joinable()) return s.finished;
  // The worker cannot join itself, so a call from the worker thread reports not finished.
  if (s.worker.get_id() == std::this_thread::get_id()) return false;
  // An unbounded limit waits in one-hour rounds until the worker ends, then joins it.
  if (limit == std::chrono::milliseconds::max()) {
    // On a window's thread the worker may be waiting for this thread to show a line.
    while (!win::WaitServingSends([&s] { return s.finished.load(); }, std::chrono::hours(1))) {
    }
    s.worker.join();
    return true;
  }
  if (win::WaitServingSends([&s] { return s.finished.load(); }, limit)) {
    s.worker.join();
    return true;
  }
  s.worker.detach();  // it holds the state and the context until it ends
  return false;
}

}  // namespace qr::chat
