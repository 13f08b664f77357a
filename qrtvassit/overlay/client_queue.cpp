/*
 * Keeps a bounded queue of shared event texts for one client and hands them out as one JSON array.
 */
#include "qrtvassit/overlay/client_queue.h"

namespace qr::overlay {

ClientQueue::ClientQueue(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

void ClientQueue::Push(std::shared_ptr<const std::string> event) {
  // Dropping before pushing keeps the size at most capacity; each drop is counted.
  if (events_.size() >= capacity_) {
    events_.pop_front();
    ++dropped_;
  }
  events_.push_back(std::move(event));
}

std::string ClientQueue::TakeBatch() {
  size_t size = 2;
  for (const auto& event : events_) size += event->size() + 1;
  std::string batch;
  batch.reserve(size);
  batch += '[';
  for (size_t i = 0; i < events_.size(); ++i) {
    if (i) batch += ',';
    batch += *events_[i];
  }
  batch += ']';
  events_.clear();
  return batch;
}

}  // namespace qr::overlay
