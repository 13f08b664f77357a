// Window timers: each tick is a delayed task on the window's dispatcher that delivers
// WM_TIMER and schedules the next one, a full period after this one was delivered.
#include <algorithm>

#include "common/win/window_messages.h"
#include "common/win/window_registry.h"

namespace qr::win {

using detail::TimerSlot;
using detail::WindowRegistry;

namespace {

constexpr uint32_t kMinimumPeriodMs = 10;

struct TimerTick {
  HWND hwnd;
  uintptr_t id;
  std::shared_ptr<TimerSlot> slot;
  std::weak_ptr<Dispatcher> dispatcher;

  void operator()() const {
    if (!slot->live) return;
    auto window = WindowRegistry::Instance().Find(hwnd);
    if (!window) return;
    detail::CallHandler(*window, WM_TIMER, id, 0);
    Schedule();
  }

  void Schedule() const {
    if (!slot->live) return;
    if (auto d = dispatcher.lock()) d->PostDelayed(std::chrono::milliseconds(slot->period_ms), *this);
  }
};

}  // namespace

bool SetTimer(HWND hwnd, uintptr_t id, uint32_t period_ms) {
  auto& registry = WindowRegistry::Instance();
  auto window = registry.Find(hwnd);
  if (!window) return false;
  auto slot = std::make_shared<TimerSlot>();
  slot->period_ms = std::max(period_ms, kMinimumPeriodMs);
  {
    std::lock_guard<std::mutex> lock(registry.mutex());
    auto& current = window->timers[id];
    if (current) current->live = false;
    current = slot;
  }
  // A window unregistered meanwhile has killed every slot it had, this one included.
  if (!registry.Find(hwnd)) slot->live = false;
  TimerTick{hwnd, id, slot, window->inbox->dispatcher()}.Schedule();
  return true;
}

bool KillTimer(HWND hwnd, uintptr_t id) {
  auto& registry = WindowRegistry::Instance();
  auto window = registry.Find(hwnd);
  if (!window) return false;
  std::lock_guard<std::mutex> lock(registry.mutex());
  auto it = window->timers.find(id);
  if (it == window->timers.end()) return false;
  it->second->live = false;
  window->timers.erase(it);
  return true;
}

}  // namespace qr::win
