// A plain dispatcher for tools, simulators and tests: a task loop with timers, run
// on the thread that created it, or on a thread of its own (MessageLoopThread).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "common/win/dispatcher.h"

namespace qr::win {

class MessageLoop final : public Dispatcher {
 public:
  // The loop belongs to the constructing thread; Run and RunUntil must be called there.
  MessageLoop();
  ~MessageLoop() override;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  bool Post(std::function<void()> task) override;
  bool PostDelayed(std::chrono::milliseconds delay, std::function<void()> task) override;
  bool IsCurrentThread() const override;
  bool RunUntil(const std::function<bool()>& done) override;

  // Runs until Quit.
  void Run();
  // Any thread: ends every running level of the loop; pending tasks are destroyed
  // without running and later posts are refused.
  void Quit();
  bool HasQuit() const;

 private:
  using Clock = std::chrono::steady_clock;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> ready_;
  std::multimap<std::pair<Clock::time_point, uint64_t>, std::function<void()>> delayed_;
  uint64_t next_seq_ = 0;
  bool quit_ = false;
  const std::thread::id owner_;
};

// A thread running a MessageLoop; the destructor quits the loop and joins the thread.
class MessageLoopThread {
 public:
  MessageLoopThread();
  ~MessageLoopThread();
  MessageLoopThread(const MessageLoopThread&) = delete;
  MessageLoopThread& operator=(const MessageLoopThread&) = delete;

  const std::shared_ptr<MessageLoop>& loop() const { return loop_; }

  // Runs `fn` on the loop thread and waits until it has run. False when the loop has
  // ended and `fn` did not run.
  bool Invoke(const std::function<void()>& fn);

  void Quit();
  void Join();

 private:
  std::shared_ptr<MessageLoop> loop_;
  std::thread thread_;
};

}  // namespace qr::win
