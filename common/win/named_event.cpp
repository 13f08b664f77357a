/*
 * Implements an event several processes can set, reset and wait on, kept in a named shared block.
 * The block holds a robust process-shared mutex guarding a signalled flag and a sequence counter.
 * Set and Reset change these under the mutex, and Set then wakes futex waiters on the sequence
 * word. Wait reads both under the mutex; if the event is not signalled, it sleeps on the futex
 * until the sequence moves or the deadline passes, then checks again.
 */
#include "common/win/named_event.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "common/win/named_event_state.h"

namespace qr::win {
namespace detail {

bool InitEventState(NamedEventState* state, bool signalled) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  // Process-shared so every process mapping the block can lock it, and robust so a holder's death
  // does not leave it locked for good.
  const bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
                  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
                  pthread_mutex_init(&state->mutex, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  if (!ok) return false;
  state->signalled.store(signalled ? 1 : 0);
  state->sequence.store(0);
  state->magic = kNamedEventMagic;
  return true;
}

bool LockEventState(NamedEventState* state, const timespec& deadline) {
  // The deadline is absolute on the monotonic clock, as After computes it.
  const int rc = pthread_mutex_clocklock(&state->mutex, CLOCK_MONOTONIC, &deadline);
  if (rc == 0) return true;
  if (rc == EOWNERDEAD) {
    // The holder died between two plain stores; the state is whole either way.
    pthread_mutex_consistent(&state->mutex);
    return true;
  }
  return false;
}

void UnlockEventState(NamedEventState* state) { pthread_mutex_unlock(&state->mutex); }

}  // namespace detail

namespace {

using detail::NamedEventState;

constexpr int64_t kNanosPerSecond = 1000000000;
// Set and Reset only wait for the inner lock, which is held for a few instructions.
constexpr uint32_t kUpdateLimitMs = 5000;

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

timespec After(uint32_t ms) {
  timespec t = Now();
  // Whole seconds carry out of the nanoseconds. For example, tv_nsec 900000000 plus 1500 ms gives
  // tv_sec + 2 and tv_nsec 400000000.
  const int64_t nanos = t.tv_nsec + static_cast<int64_t>(ms % 1000) * 1000000;
  t.tv_sec += ms / 1000 + nanos / kNanosPerSecond;
  t.tv_nsec = nanos % kNanosPerSecond;
  return t;
}

int64_t NanosUntil(const timespec& deadline) {
  const timespec now = Now();
  return (deadline.tv_sec - now.tv_sec) * kNanosPerSecond + (deadline.tv_nsec - now.tv_nsec);
}

NamedEventState* StateOf(SharedBlock& block) { return static_cast<NamedEventState*>(block.data()); }

}  // namespace

std::unique_ptr<NamedEvent> NamedEvent::OpenOrCreate(const std::string& name) {
  // A newly created block starts signalled.
  auto block = SharedBlock::Open(
      detail::kNamedEventKind, name, sizeof(NamedEventState), true,
      [](void* data) { return detail::InitEventState(static_cast<NamedEventState*>(data), true); });
  // A block whose magic does not match is refused.
  if (!block || StateOf(*block)->magic != detail::kNamedEventMagic) return nullptr;
  return std::unique_ptr<NamedEvent>(new NamedEvent(std::move(block)));
}

bool NamedEvent::Set() {
  NamedEventState* state = StateOf(*block_);
  if (!detail::LockEventState(state, After(kUpdateLimitMs))) return false;
  state->signalled.store(1);
  // The bump lets a waiter's futex wait return at once if it read the old sequence.
  state->sequence.fetch_add(1);
  detail::UnlockEventState(state);
  // Wakes every waiter; the mutex is already released so they can take it.
  syscall(SYS_futex, &state->sequence, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
  return true;
}

bool NamedEvent::Reset() {
  NamedEventState* state = StateOf(*block_);
  if (!detail::LockEventState(state, After(kUpdateLimitMs))) return false;
  state->signalled.store(0);
  detail::UnlockEventState(state);
  return true;
}

WaitResult NamedEvent::Wait(uint32_t timeout_ms) {
  NamedEventState* state = StateOf(*block_);
  const timespec deadline = After(timeout_ms);
  while (true) {
    // Failing to get the lock by the deadline counts as a timeout.
    if (!detail::LockEventState(state, deadline)) return WaitResult::kTimedOut;
    const bool signalled = state->signalled.load() != 0;
    const uint32_t sequence = state->sequence.load();
    detail::UnlockEventState(state);
    if (signalled) return WaitResult::kSignalled;

    const int64_t left = NanosUntil(deadline);
    if (left <= 0) return WaitResult::kTimedOut;
    const timespec relative{static_cast<time_t>(left / kNanosPerSecond),
                            static_cast<long>(left % kNanosPerSecond)};
    // Returns at once when a Set bumped the word since we read it.
    const long rc = syscall(SYS_futex, &state->sequence, FUTEX_WAIT, sequence, &relative, nullptr, 0);
    // EAGAIN (the word already changed), EINTR and ETIMEDOUT all loop back to recheck the state
    // and the deadline.
    if (rc != 0 && errno != EAGAIN && errno != EINTR && errno != ETIMEDOUT) return WaitResult::kFailed;
  }
}

}  // namespace qr::win
