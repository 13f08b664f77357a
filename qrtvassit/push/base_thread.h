// The program's thread base: a worker that runs Run() once or in a loop on a thread of
// its own, with a stop request and a bounded wait.
//
// The thread runs detached and reports its end through a completion signal that lives
// outside the object, so a worker may delete itself in OnExit() (the push worker does):
// after OnExit() the thread never touches the object again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace qr::qrba {

class CBaseThread {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

  CBaseThread() = default;
  virtual ~CBaseThread();
  CBaseThread(const CBaseThread&) = delete;
  CBaseThread& operator=(const CBaseThread&) = delete;

  virtual bool Start();
  virtual bool StartOnce();
  // If running: wait without limit for the thread to end and forget it. Returns true.
  virtual bool StopAndClose();
  // True when the thread runs (already or newly); false when it cannot be created.
  virtual bool StartThread(bool run_once);
  // One pass of the work; returns whether the loop may go on.
  virtual bool Run() = 0;
  // If running: request a stop and wait up to `milliseconds` for the thread to end.
  // True when it ended (or never ran).
  virtual bool Wait(uint32_t milliseconds);
  // Called on the thread after the loop, as its last use of the object.
  virtual void OnExit() {}
  // Called on the thread before the first pass.
  virtual void OnStart() {}

  // A thread was started and its loop has not ended yet.
  bool IsRunning() const { return running_ && !finished_; }
  bool StopRequested() const { return stop_requested_; }

 private:
  struct Completion;
  void ThreadBody(std::shared_ptr<Completion> completion);

  std::atomic<bool> running_{false};
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> run_once_{false};
  std::shared_ptr<Completion> completion_;
};

}  // namespace qr::qrba
