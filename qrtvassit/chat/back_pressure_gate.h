// Lets a producer wait while a consumer's backlog is above a high-water mark, so the
// excess stays with the producer's source instead of growing in memory.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace chat {

class BackPressureGate {
 public:
  explicit BackPressureGate(size_t high_water) : high_water_(high_water) {}
  BackPressureGate(const BackPressureGate&) = delete;
  BackPressureGate& operator=(const BackPressureGate&) = delete;

  // The consumer reports its backlog after every change.
  void SetLevel(size_t level);
  size_t Level() const;
  size_t HighWater() const { return high_water_; }

  // Blocks while the backlog is above the high-water mark. Returns true when it is at
  // or below it, false when the gate was closed (the consumer is gone) or `limit` passed.
  bool WaitBelowHighWater();
  bool WaitBelowHighWater(std::chrono::milliseconds limit);

  // Releases every waiter for good.
  void Close();

 private:
  bool Open() const { return !closed_ && level_ <= high_water_; }

  const size_t high_water_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  size_t level_ = 0;
  bool closed_ = false;
};

}  // namespace chat
