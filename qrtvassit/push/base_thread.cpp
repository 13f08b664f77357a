/*
 * Runs a worker's Run() on a detached thread, either once or in a loop until it returns false or a
 * stop is requested. StartThread resets the flags and hands the thread a shared Completion. The
 * thread signals that Completion after OnExit, and Wait, StopAndClose and the destructor block on
 * it rather than on the object, which may be gone by then.
 */
#include "qrtvassit/push/base_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace qr::qrba {

// Lives as long as any holder of its shared pointer, so the thread can still signal it after the
// worker has deleted itself.
struct CBaseThread::Completion {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  std::thread::id thread_id;

  void Signal() {
    std::lock_guard lock(mutex);
    done = true;
    done_cv.notify_all();
  }
};

CBaseThread::~CBaseThread() {
  // The owner must not destroy a worker under its running thread. When the worker
  // destroys itself from OnExit() the thread is done with it already.
  auto completion = completion_;
  // Skipped on the worker's own thread, because waiting there for its own completion would never
  // end.
  if (completion && running_ && std::this_thread::get_id() != completion->thread_id) {
    Wait(kInfinite);
  }
}

bool CBaseThread::Start() { return StartThread(false); }

bool CBaseThread::StartOnce() { return StartThread(true); }

bool CBaseThread::StopAndClose() {
  if (running_) {
    Wait(kInfinite);
    running_ = false;
  }
  return true;
}

bool CBaseThread::StartThread(bool run_once) {
  if (running_) return true;
  run_once_ = run_once;
  running_ = true;
  stop_requested_ = false;
  finished_ = false;
  auto completion = std::make_shared<Completion>();
  completion_ = completion;
  try {
    std::lock_guard lock(completion->mutex);  // thread_id is set before the body looks at it
    std::thread worker(&CBaseThread::ThreadBody, this, completion);
    completion->thread_id = worker.get_id();
    worker.detach();
  } catch (const std::system_error&) {
    running_ = false;
    completion_.reset();
    return false;
  }
  return true;
}

void CBaseThread::ThreadBody(std::shared_ptr<Completion> completion) {
  { std::lock_guard lock(completion->mutex); }
  OnStart();
  while (!stop_requested_ && Run() && !run_once_) {
  }
  // Set before OnExit, so IsRunning already reads false while OnExit runs.
  finished_ = true;
  OnExit();  // may delete this
  completion->Signal();
}

bool CBaseThread::Wait(uint32_t milliseconds) {
  if (!running_) return true;
  // The flag only ends the loop between passes; a Run() already in progress is not interrupted.
  stop_requested_ = true;
  auto completion = completion_;
  if (!completion) return true;
  std::unique_lock lock(completion->mutex);
  if (milliseconds == kInfinite) {
    completion->done_cv.wait(lock, [&] { return completion->done; });
    return true;
  }
  return completion->done_cv.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                      [&] { return completion->done; });
}

}  // namespace qr::qrba
