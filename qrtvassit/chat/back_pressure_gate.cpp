#include "qrtvassit/chat/back_pressure_gate.h"

namespace chat {

void BackPressureGate::SetLevel(size_t level) {
  bool opened;
  {
    std::lock_guard<std::mutex> guard(lock_);
    opened = level_ > high_water_ && level <= high_water_;
    level_ = level;
  }
  if (opened) changed_.notify_all();
}

size_t BackPressureGate::Level() const {
  std::lock_guard<std::mutex> guard(lock_);
  return level_;
}

bool BackPressureGate::WaitBelowHighWater() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return closed_ || level_ <= high_water_; });
  return !closed_;
}

bool BackPressureGate::WaitBelowHighWater(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait_for(guard, limit, [this] { return closed_ || level_ <= high_water_; });
  return Open();
}

void BackPressureGate::Close() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
  }
  changed_.notify_all();
}

}  // namespace chat
