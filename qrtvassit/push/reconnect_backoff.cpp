/*
 * Computes restart pauses under a mutex. Failed connects double from 1 s up to 30 s until a join
 * resets them. Closes restart at once unless quick closes repeat.
 */
#include "qrtvassit/push/reconnect_backoff.h"

#include <algorithm>

namespace qr::qrba {

std::chrono::milliseconds ReconnectBackoff::Grow(int steps) {
  std::chrono::milliseconds pause = kFirstPause;
  // Doubling stops at the cap: steps 3 gives 8 s, and steps 5 or more reaches 32 s, which is
  // clamped to 30 s.
  for (int i = 0; i < steps && pause < kMaxPause; ++i) pause *= 2;
  return std::min(pause, kMaxPause);
}

std::chrono::milliseconds ReconnectBackoff::OnConnectFailed() {
  std::lock_guard lock(mutex_);
  return Grow(failed_attempts_++);
}

void ReconnectBackoff::OnJoined() {
  std::lock_guard lock(mutex_);
  failed_attempts_ = 0;
}

std::chrono::milliseconds ReconnectBackoff::OnClosed(std::chrono::milliseconds joined_for) {
  std::lock_guard lock(mutex_);
  if (joined_for >= kStableConnection) {
    quick_closes_ = 0;
    return std::chrono::milliseconds(0);
  }
  // The first restart after a close is immediate; repeated quick closes back off.
  const int quick = quick_closes_++;
  // Successive quick closes give 0, 1 s, 2 s, 4 s and so on.
  return quick == 0 ? std::chrono::milliseconds(0) : Grow(quick - 1);
}

}  // namespace qr::qrba
