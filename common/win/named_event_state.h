// Internal: the state of a named event, kept in a shared block of its own.
//
// A robust process-shared mutex guards the flag. Waiters sleep on a futex word that
// every Set bumps, not on a process-shared condition variable: in this C library a
// waiter that dies inside pthread_cond_wait leaves a reference behind on which every
// later signal blocks forever.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <ctime>

namespace qr::win::detail {

struct NamedEventState {
  uint32_t magic;
  pthread_mutex_t mutex;
  std::atomic<uint32_t> signalled;
  std::atomic<uint32_t> sequence;
};

inline constexpr uint32_t kNamedEventMagic = 0x51524556;  // "QREV"
inline constexpr const char* kNamedEventKind = "event";

bool InitEventState(NamedEventState* state, bool signalled);
// Locks the inner mutex until `deadline` (CLOCK_MONOTONIC), recovering it when its
// holder died. False on time-out.
bool LockEventState(NamedEventState* state, const timespec& deadline);
void UnlockEventState(NamedEventState* state);

}  // namespace qr::win::detail
