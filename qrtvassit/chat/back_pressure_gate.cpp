/*
 * Guards a backlog level (items and bytes) under one mutex, with a condition variable that
 * producers wait on until both are within their limits, the gate closes or their cancel check
 * turns true. SetLevel notifies only on the move from above a limit to below both; Wake and Close
 * always notify.
 */
#include "qrtvassit/chat/back_pressure_gate.h"

namespace qr::chat {

void BackPressureGate::SetLevel(size_t items, size_t bytes) {
  bool opened;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const bool was_below = Below();
    level_ = items;
    bytes_ = bytes;
    // With high_water 10, a level going 12 to 8 notifies; 8 to 5 does not, as no one waits.
    opened = !was_below && Below();
  }
  if (opened) changed_.notify_all();
}

size_t BackPressureGate::Level() const {
  std::lock_guard<std::mutex> guard(lock_);
  return level_;
}

size_t BackPressureGate::Bytes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return bytes_;
}

bool BackPressureGate::WaitBelowHighWater(const std::function<bool()>& cancelled) {
  std::unique_lock<std::mutex> guard(lock_);
  // Counted once per call, however many wakeups follow.
  if (!closed_ && !Below()) ++waits_;
  changed_.wait(guard, [&] { return closed_ || Below() || (cancelled && cancelled()); });
  // Even an open gate answers false when the caller was cancelled.
  return Open() && !(cancelled && cancelled());
}

bool BackPressureGate::WaitBelowHighWater(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!closed_ && !Below()) ++waits_;
  changed_.wait_for(guard, limit, [this] { return closed_ || Below(); });
  return Open();
}

void BackPressureGate::Wake() {
  // Taking the lock orders this after a waiter's check of `cancelled`, so a waiter
  // that saw it false is already waiting and gets the notification.
  { std::lock_guard<std::mutex> guard(lock_); }
  changed_.notify_all();
}

void BackPressureGate::Close() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
  }
  changed_.notify_all();
}

uint64_t BackPressureGate::WaitsCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return waits_;
}

}  // namespace qr::chat
