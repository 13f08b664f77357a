/*
 * Runs posted tasks on one owning thread. Post and PostDelayed queue tasks from any thread under
 * one mutex and wake the condition variable. RunUntil moves due timers into the ready queue and
 * runs one task at a time outside the lock. Quit empties both queues, so every running level
 * returns false. MessageLoopThread creates its loop on a new thread and gets it back through a
 * promise; Invoke blocks the caller until the posted call has run or been discarded.
 */
#include "common/win/message_loop.h"

#include <future>

namespace qr::win {

MessageLoop::MessageLoop() : owner_(std::this_thread::get_id()) {}

MessageLoop::~MessageLoop() { Quit(); }

bool MessageLoop::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quit_) return false;
    ready_.push_back(std::move(task));
  }
  wake_.notify_all();
  return true;
}

bool MessageLoop::PostDelayed(std::chrono::milliseconds delay, std::function<void()> task) {
  if (delay.count() < 0) delay = std::chrono::milliseconds(0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quit_) return false;
    // The sequence number breaks ties, so timers due at the same instant run in the order they
    // were posted.
    delayed_.emplace(std::make_pair(Clock::now() + delay, next_seq_++), std::move(task));
  }
  wake_.notify_all();
  return true;
}

bool MessageLoop::IsCurrentThread() const { return std::this_thread::get_id() == owner_; }

bool MessageLoop::RunUntil(const std::function<bool()>& done) {
  if (!IsCurrentThread()) return false;
  while (true) {
    if (done && done()) return true;
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (true) {
        if (quit_) return false;
        const auto now = Clock::now();
        // Due timers go to the back of ready_, so they run after tasks that were already waiting
        // there.
        while (!delayed_.empty() && delayed_.begin()->first.first <= now) {
          ready_.push_back(std::move(delayed_.begin()->second));
          delayed_.erase(delayed_.begin());
        }
        if (!ready_.empty()) {
          task = std::move(ready_.front());
          ready_.pop_front();
          break;
        }
        if (delayed_.empty()) {
          wake_.wait(lock);
        } else {
          // A copy: wait_until reads its deadline while Quit may free the map node.
          const Clock::time_point due = delayed_.begin()->first.first;
          wake_.wait_until(lock, due);
        }
      }
    }
    // The task runs without the lock, so it may post or quit; done is checked again before the
    // next task.
    if (task) task();
  }
}

void MessageLoop::Run() { RunUntil(nullptr); }

void MessageLoop::Quit() {
  std::deque<std::function<void()>> ready;
  std::multimap<std::pair<Clock::time_point, uint64_t>, std::function<void()>> delayed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    ready.swap(ready_);
    delayed.swap(delayed_);
  }
  wake_.notify_all();
  // The tasks die here, outside the lock: their destructors may post (and be refused).
}

bool MessageLoop::HasQuit() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return quit_;
}

MessageLoopThread::MessageLoopThread() {
  std::promise<std::shared_ptr<MessageLoop>> promise;
  auto future = promise.get_future();
  // The loop is built on the new thread so its owner id is that thread; future.get below waits
  // until it exists.
  thread_ = std::thread([made = std::move(promise)]() mutable {
    auto loop = std::make_shared<MessageLoop>();
    made.set_value(loop);
    loop->Run();
  });
  loop_ = future.get();
}

MessageLoopThread::~MessageLoopThread() {
  Quit();
  Join();
}

bool MessageLoopThread::Invoke(const std::function<void()>& fn) {
  if (loop_->IsCurrentThread()) {
    fn();
    return true;
  }
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    bool ran = false;
  };
  auto state = std::make_shared<State>();
  // Marks the call finished when the task runs or is destroyed unrun.
  struct Finisher {
    std::shared_ptr<State> state;
    ~Finisher() {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->finished = true;
      state->cv.notify_all();
    }
  };
  std::shared_ptr<Finisher> finisher(new Finisher{state});
  // fn is captured by reference. It stays valid because Invoke does not return until the Finisher,
  // and with it this task, is gone.
  loop_->Post([finisher, &fn] {
    fn();
    std::lock_guard<std::mutex> lock(finisher->state->mutex);
    finisher->state->ran = true;
  });
  // After this the task holds the only Finisher reference. So finished becomes true when the task
  // has run and been destroyed, or when Quit or a refused Post destroys it unrun; ran stays false
  // in that case.
  finisher.reset();
  std::unique_lock<std::mutex> lock(state->mutex);
  state->cv.wait(lock, [&] { return state->finished; });
  return state->ran;
}

void MessageLoopThread::Quit() { loop_->Quit(); }

void MessageLoopThread::Join() {
  if (!thread_.joinable()) return;
  // A thread cannot join itself, so a call from the loop's own thread detaches instead.
  if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
  else thread_.join();
}

}  // namespace qr::win
