/*
 * Buffers finished chat lines for the overlay server's thread. OnLine stamps each line with
 * wall-clock milliseconds and appends it under the lock, evicting the oldest entry once the buffer
 * is full. Take swaps the whole buffer out. SetActive switches both the locked flag and its
 * lock-free mirror read by Wanted.
 */
#include "qrtvassit/overlay/overlay_feed.h"

#include <chrono>

namespace qr::overlay {

// A capacity of 0 becomes 1, so the eviction in OnLine always leaves room for the new entry.
OverlayFeed::OverlayFeed(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

void OverlayFeed::OnLine(chat::StructuredLine line) noexcept {
  try {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    Entry entry{std::move(line), now};
    std::lock_guard<std::mutex> guard(lock_);
    // Checked under the lock, so a line racing SetActive(false) cannot land after the clear.
    if (!active_) return;
    if (entries_.size() >= capacity_) {
      entries_.pop_front();
      // Only evictions for lack of room count; lines refused while inactive do not.
      ++dropped_;
    }
    entries_.push_back(std::move(entry));
  } catch (...) {
    // Out of memory: the overlay misses a line; the chat never notices.
  }
}

std::vector<OverlayFeed::Entry> OverlayFeed::Take() {
  std::deque<Entry> taken;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Swapping keeps the lock held only for a constant-time exchange, not for the copy out.
    taken.swap(entries_);
  }
  return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

void OverlayFeed::SetActive(bool active) {
  std::lock_guard<std::mutex> guard(lock_);
  active_ = active;
  active_flag_ = active;
  if (!active) entries_.clear();
}

uint64_t OverlayFeed::Dropped() const {
  std::lock_guard<std::mutex> guard(lock_);
  return dropped_;
}

}  // namespace qr::overlay
