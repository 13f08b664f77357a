// What one overlay client has yet to be sent: the newest events only. A client that
// reads slowly, or not at all, costs at most `capacity` shared events; the older ones
// are dropped here, never held up in the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace qr::overlay {

class ClientQueue {
 public:
  explicit ClientQueue(size_t capacity);

  // Adds an event (a JSON text shared between clients); beyond capacity the oldest goes.
  void Push(std::shared_ptr<const std::string> event);
  bool Empty() const { return events_.empty(); }
  size_t Size() const { return events_.size(); }
  // The queued events as one JSON array, oldest first; the queue is empty afterwards.
  std::string TakeBatch();
  uint64_t Dropped() const { return dropped_; }

 private:
  size_t capacity_;
  std::deque<std::shared_ptr<const std::string>> events_;
  uint64_t dropped_ = 0;
};

}  // namespace qr::overlay
