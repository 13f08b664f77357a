// Pauses before the push worker asks for a restart, so an unreachable server or one
// that drops every connection right after the join is retried calmly, not in a hot loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace qr::qrba {

class ReconnectBackoff {
 public:
  static constexpr std::chrono::milliseconds kFirstPause{1000};
  static constexpr std::chrono::milliseconds kMaxPause{30000};
  // A joined connection that lasts at least this long counts as healthy.
  static constexpr std::chrono::milliseconds kStableConnection{5000};

  // A connection attempt failed (refused, unresolvable, handshake error, bad URI).
  std::chrono::milliseconds OnConnectFailed();
  // The first authentication reply arrived.
  void OnJoined();
  // An opened connection closed after `joined_for` (zero when it never joined).
  std::chrono::milliseconds OnClosed(std::chrono::milliseconds joined_for);

 private:
  static std::chrono::milliseconds Grow(int steps);

  std::mutex mutex_;
  int failed_attempts_ = 0;
  int quick_closes_ = 0;
};

}  // namespace qr::qrba
