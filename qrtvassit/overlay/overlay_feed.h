// The overlay's end of the line observer: the dispatcher hands each finished line to
// OnLine (under the dispatcher lock), which only copies it into a bounded buffer; the
// overlay server's thread takes what has gathered about 30 times a second. When the
// server falls behind, the oldest lines go first: an overlay shows the newest chat.
// Kept free of newer language features: the socket unit (C++17) includes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "qrtvassit/chat/line_observer.h"

namespace qr::overlay {

class OverlayFeed final : public chat::LineObserver {
 public:
  static constexpr size_t kDefaultCapacity = 1000;
  explicit OverlayFeed(size_t capacity = kDefaultCapacity);

  // Any thread; copies the line (with its arrival time) unless the feed is inactive.
  bool Wanted() const noexcept override { return active_flag_.load(std::memory_order_relaxed); }
  void OnLine(chat::StructuredLine line) noexcept override;

  struct Entry {
    chat::StructuredLine line;
    int64_t time_ms = 0;  // wall clock, milliseconds since 1970
  };
  // Everything gathered since the last call, oldest first.
  std::vector<Entry> Take();

  // Lines arrive only while a server takes them; inactive, OnLine drops them at once.
  void SetActive(bool active);
  uint64_t Dropped() const;

 private:
  const size_t capacity_;
  mutable std::mutex lock_;
  std::deque<Entry> entries_;
  bool active_ = false;
  std::atomic<bool> active_flag_{false};  // active_, readable without the lock
  uint64_t dropped_ = 0;
};

}  // namespace qr::overlay
