/*
 * Runs tasks posted from any thread on the owning Qt thread. Post and PostDelayed store tasks
 * under the mutex and post at most one wake event at a time. The wake handler runs one ready task
 * and arms Qt timers for new delayed tasks, which run when due. RunUntil nests a QEventLoop that
 * is quit after a task once its condition holds, and Shutdown drops every pending task.
 */
#include "common/dui/qt_dispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace qr::dui {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

QtDispatcher::QtDispatcher() : owner_(std::this_thread::get_id()) {}

QtDispatcher::~QtDispatcher() { Shutdown(); }

bool QtDispatcher::IsCurrentThread() const { return std::this_thread::get_id() == owner_; }

void QtDispatcher::WakeLocked() {
  // Any number of posts between two wake events queue only one event.
  if (wake_pending_) return;
  wake_pending_ = true;
  QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
}

bool QtDispatcher::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ended_) return false;  // `task` dies with this frame, outside the registry's locks
  ready_.push_back(std::move(task));
  WakeLocked();
  return true;
}

bool QtDispatcher::PostDelayed(std::chrono::milliseconds delay, std::function<void()> task) {
  // A negative delay counts as zero, so the task runs as soon as its timer is armed.
  if (delay.count() < 0) delay = std::chrono::milliseconds(0);
  std::lock_guard<std::mutex> lock(mutex_);
  if (ended_) return false;
  const uint64_t id = next_id_++;
  delayed_.emplace(id, Delayed{Clock::now() + delay, std::move(task)});
  // Qt timers start only on the GUI thread; the wake handler arms them there.
  to_arm_.push_back(id);
  WakeLocked();
  return true;
}

bool QtDispatcher::event(QEvent* e) {
  if (e->type() != kWakeEvent) return QObject::event(e);
  RunOneReady();
  return true;
}

void QtDispatcher::RunOneReady() {
  std::function<void()> task;
  std::vector<uint64_t> arm;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag is cleared before work is taken, so a post made while the task runs queues a new
    // wake.
    wake_pending_ = false;
    arm.swap(to_arm_);
    if (!ready_.empty()) {
      task = std::move(ready_.front());
      ready_.pop_front();
    }
    // One task per wake, so a task that nests a loop still sees the rest of the queue.
    if (!ready_.empty()) WakeLocked();
  }
  for (uint64_t id : arm) ArmDelayed(id);
  if (task) {
    task();
    task = nullptr;
    QuitFinishedLevels();
  }
}

void QtDispatcher::ArmDelayed(uint64_t id) {
  Clock::duration left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = delayed_.find(id);
    if (it == delayed_.end()) return;
    // The time left is negative when arming comes late; it is clamped to zero below.
    left = it->second.due - Clock::now();
  }
  // Rounded up: a Qt timer counts whole milliseconds and must never fire early.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left);
  QTimer::singleShot(std::max<std::chrono::milliseconds>(ms, std::chrono::milliseconds(0)),
                     Qt::PreciseTimer, this, [this, id] { RunDelayed(id); });
}

void QtDispatcher::RunDelayed(uint64_t id) {
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = delayed_.find(id);
    if (it == delayed_.end()) return;
    // A timer that fires early queues the id to be armed again for the remaining time instead of
    // running the task.
    if (Clock::now() < it->second.due) {
      to_arm_.push_back(id);
      WakeLocked();
      return;
    }
    task = std::move(it->second.task);
    delayed_.erase(it);
  }
  task();
  task = nullptr;
  QuitFinishedLevels();
}

void QtDispatcher::QuitFinishedLevels() {
  // Every nested level is checked, not just the innermost one, so an outer level whose condition
  // came true is quit as well.
  for (const Level& level : levels_)
    if ((*level.done)()) level.loop->quit();
}

bool QtDispatcher::RunUntil(const std::function<bool()>& done) {
  if (!IsCurrentThread()) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return false;
  }
  // A condition that already holds returns at once without nesting a loop.
  if (done()) return true;
  QEventLoop loop;
  levels_.push_back(Level{&loop, &done});
  loop.exec();
  levels_.pop_back();
  bool ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended = ended_;
  }
  // Success means the dispatcher was not shut down meanwhile and the condition holds.
  return !ended && done();
}

void QtDispatcher::Shutdown() {
  std::deque<std::function<void()>> ready;
  std::map<uint64_t, Delayed> delayed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    ready.swap(ready_);
    delayed.swap(delayed_);
    to_arm_.clear();
  }
  // levels_ is touched only on the owning thread, so a Shutdown from another thread leaves the
  // nested loops running.
  if (IsCurrentThread())
    for (const Level& level : levels_) level.loop->quit();
  // The tasks die here, outside the lock: their destructors answer waiting senders.
}

}  // namespace qr::dui
