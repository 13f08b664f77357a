// Lets a producer wait while a consumer's backlog is above a high-water mark, so the
// excess stays with the producer's source instead of growing in memory. The backlog is
// measured in items and in bytes: one body may be up to 16 MiB, so a count alone would
// not bound memory.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace qr::chat {

class BackPressureGate {
 public:
  static constexpr size_t kDefaultByteLimit = size_t{64} << 20;

  explicit BackPressureGate(size_t high_water, size_t byte_limit = kDefaultByteLimit)
      : high_water_(high_water), byte_limit_(byte_limit) {}
  BackPressureGate(const BackPressureGate&) = delete;
  BackPressureGate& operator=(const BackPressureGate&) = delete;

  // The consumer reports its backlog after every change.
  void SetLevel(size_t items, size_t bytes = 0);
  size_t Level() const;
  size_t Bytes() const;
  size_t HighWater() const { return high_water_; }
  size_t ByteLimit() const { return byte_limit_; }

  // Blocks while the backlog is above a limit. True when it is at or below both; false
  // when the gate was closed (the consumer is gone), `cancelled()` became true (checked
  // on every change and after Wake) or `limit` passed.
  bool WaitBelowHighWater(const std::function<bool()>& cancelled = {});
  bool WaitBelowHighWater(std::chrono::milliseconds limit);

  // Makes every waiter check its `cancelled` again.
  void Wake();
  // Releases every waiter for good.
  void Close();

  // How many waits found the gate shut (diagnostics).
  uint64_t WaitsCount() const;

 private:
  bool Below() const { return level_ <= high_water_ && bytes_ <= byte_limit_; }
  bool Open() const { return !closed_ && Below(); }

  const size_t high_water_;
  const size_t byte_limit_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  size_t level_ = 0;
  size_t bytes_ = 0;
  bool closed_ = false;
  uint64_t waits_ = 0;
};

}  // namespace qr::chat
