// A window on a loop thread of its own that records what it handles.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/win/message_loop.h"
#include "common/win/window_messages.h"

using namespace qr;

namespace qrtest {

// Forwards to a MessageLoop and counts the tasks posted, so a test can tell that a
// message has been queued.
class CountingDispatcher : public win::Dispatcher {
 public:
  // Shares the loop that the RecordingWindow's MessageLoopThread runs.
  explicit CountingDispatcher(std::shared_ptr<win::MessageLoop> loop) : loop_(std::move(loop)) {}
  bool Post(std::function<void()> task) override {
    // Only immediate posts are counted, and the count rises before forwarding, so a post the loop
    // rejects is counted too.
    ++posts;
    return loop_->Post(std::move(task));
  }
  bool PostDelayed(std::chrono::milliseconds delay, std::function<void()> task) override {
    return loop_->PostDelayed(delay, std::move(task));
  }
  bool IsCurrentThread() const override { return loop_->IsCurrentThread(); }
  bool RunUntil(const std::function<bool()>& done) override { return loop_->RunUntil(done); }

  // Atomic because tests read it from their own thread while posts come from any thread.
  std::atomic<int> posts{0};

 private:
  std::shared_ptr<win::MessageLoop> loop_;
};

// One handled message: its id, its wparam and the thread that ran the handler.
struct Handled {
  uint32_t msg;
  win::WPARAM wparam;
  std::thread::id thread;
};

class RecordingWindow {
 public:
  using Reaction = std::function<win::LRESULT(uint32_t, win::WPARAM, win::LPARAM)>;

  explicit RecordingWindow(std::string class_name = "TestClass", std::string title = "Test",
                           Reaction reaction = nullptr, std::vector<uint32_t> accepted = {})
      : dispatcher_(std::make_shared<CountingDispatcher>(thread_.loop())) {
    // Registration runs on the loop thread, which makes that thread the window's owner and lets
    // owner_ record it.
    thread_.Invoke([&] {
      win::WindowDefinition definition;
      definition.class_name = class_name;
      definition.title = title;
      definition.dispatcher = dispatcher_;
      definition.accepted_from_other_processes = accepted;
      definition.handler = [this, reaction](uint32_t msg, win::WPARAM w, win::LPARAM l) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          handled_.push_back({msg, w, std::this_thread::get_id()});
        }
        // Without a reaction, the handler answers with wparam, which is what the tests' expected
        // send results rely on.
        return reaction ? reaction(msg, w, l) : static_cast<win::LRESULT>(w);
      };
      hwnd_ = win::RegisterWindow(std::move(definition));
      owner_ = std::this_thread::get_id();
    });
  }
  ~RecordingWindow() {
    // A loop that has ended runs nothing more, so unregistering from here is safe.
    if (!thread_.Invoke([&] { win::UnregisterWindow(hwnd_); })) win::UnregisterWindow(hwnd_);
  }

  win::HWND hwnd() const { return hwnd_; }
  std::thread::id owner() const { return owner_; }
  win::MessageLoopThread& thread() { return thread_; }
  CountingDispatcher& dispatcher() { return *dispatcher_; }

  // Returns a copy taken under the lock, so the caller can iterate while the loop thread keeps
  // appending.
  std::vector<Handled> handled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handled_;
  }
  size_t count(uint32_t msg) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    // Counts every handled message with that id, whether it was sent or posted.
    for (const auto& h : handled_) n += h.msg == msg;
    return n;
  }

 private:
  win::MessageLoopThread thread_;
  std::shared_ptr<CountingDispatcher> dispatcher_;
  win::HWND hwnd_ = 0;
  std::thread::id owner_;
  std::mutex mutex_;
  std::vector<Handled> handled_;
};

}  // namespace qrtest
