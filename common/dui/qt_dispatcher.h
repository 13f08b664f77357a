// The system layer's dispatcher on the Qt event loop of the GUI thread: window messages
// sent or posted to host windows from any thread run here, between Qt's own events.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "common/win/dispatcher.h"

namespace qr::dui {

class QtDispatcher final : public QObject, public win::Dispatcher {
 public:
  // Belongs to the constructing thread, which must run a Qt event loop.
  QtDispatcher();
  ~QtDispatcher() override;

  bool Post(std::function<void()> task) override;
  bool PostDelayed(std::chrono::milliseconds delay, std::function<void()> task) override;
  bool IsCurrentThread() const override;
  bool RunUntil(const std::function<bool()>& done) override;

  // Ends the dispatcher for good: pending tasks are destroyed unrun, later posts are
  // refused and running RunUntil levels return false.
  void Shutdown();

 protected:
  bool event(QEvent* e) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Level {
    QEventLoop* loop;
    const std::function<bool()>* done;
  };

  void WakeLocked();
  void RunOneReady();
  void ArmDelayed(uint64_t id);
  void RunDelayed(uint64_t id);
  void QuitFinishedLevels();

  const std::thread::id owner_;
  std::mutex mutex_;
  std::deque<std::function<void()>> ready_;
  struct Delayed {
    Clock::time_point due;
    std::function<void()> task;
  };
  std::map<uint64_t, Delayed> delayed_;
  std::vector<uint64_t> to_arm_;  // delayed tasks posted from other threads
  uint64_t next_id_ = 0;
  bool wake_pending_ = false;
  bool ended_ = false;
  std::vector<Level> levels_;  // GUI thread only
};

}  // namespace qr::dui
