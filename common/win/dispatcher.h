// The thread-affine task queue a window's messages run on.
//
// The window registry calls only the members below. An implementation over a
// toolkit's event loop (the Qt layer) must:
//  - Post: queue `task` to run later on the dispatcher's thread, first in first out
//    with the other posted tasks. Callable from any thread. Never run the task inline,
//    not even when called on the dispatcher's own thread.
//  - PostDelayed: the same, but not before `delay` has passed on the steady clock.
//    Never early: a coarse timer that may fire before its interval (Qt::CoarseTimer)
//    must not be used; Qt::PreciseTimer is right. Order among delayed tasks is free.
//  - Both: once the loop has ended for good, return false and run nothing more. Every
//    task that will never run (refused, or still pending when the loop ends, or when
//    the dispatcher is destroyed) must be destroyed, not leaked and not kept: the
//    registry answers waiting senders with 0 from the destructors of its tasks.
//  - IsCurrentThread: true only on the dispatcher's thread; cheap, called often.
//  - RunUntil: only on the dispatcher's thread; runs the loop nested (posted tasks
//    and the toolkit's own events) until `done()` returns true, and then returns true.
//    `done` is checked before the first wait and after every task; a condition that
//    another thread changes needs a task posted to be seen. Returns false as soon as
//    the loop is ending. Nesting must work (a task may call RunUntil again).
//
// One dispatcher per thread: every window of a thread is registered with the same
// object. The registry keeps one queue of inbound messages per dispatcher, and a
// thread blocked in SendMessage serves the messages sent to its own windows from that
// queue by itself (no toolkit involvement), so nothing more is asked of an
// implementation for that.
#pragma once

#include <chrono>
#include <functional>

namespace qr::win {

class Dispatcher {
 public:
  virtual ~Dispatcher() = default;

  virtual bool Post(std::function<void()> task) = 0;
  virtual bool PostDelayed(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  virtual bool IsCurrentThread() const = 0;
  virtual bool RunUntil(const std::function<bool()>& done) = 0;
};

}  // namespace qr::win
