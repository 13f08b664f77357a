#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include "support/test_env.h"
#include "tests/common/win/window_fixture.h"

using namespace qr;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Records when each WM_TIMER arrived, per id, on the window's thread.
struct TimerLog {
  std::mutex mutex;
  std::vector<std::pair<win::WPARAM, Clock::time_point>> ticks;
  bool off_thread = false;

  std::vector<Clock::time_point> Of(win::WPARAM id) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Clock::time_point> out;
    for (const auto& [tick_id, at] : ticks) {
      if (tick_id == id) out.push_back(at);
    }
    return out;
  }
};

std::unique_ptr<qrtest::RecordingWindow> TimedWindow(TimerLog& log, std::thread::id* owner) {
  return std::make_unique<qrtest::RecordingWindow>(
      "C", "T", [&log, owner](uint32_t msg, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
        if (msg != win::WM_TIMER) return 0;
        std::lock_guard<std::mutex> lock(log.mutex);
        log.ticks.emplace_back(w, Clock::now());
        if (std::this_thread::get_id() != *owner || l != 0) log.off_thread = true;
        return 0;
      });
}

// Generous for a sanitizer build on two loaded cores: only lateness is loose.
constexpr milliseconds kPeriod(60);
constexpr milliseconds kLatenessBound(2000);

class WindowTimers : public ::testing::Test {
 protected:
  qrtest::ScopedHome home_;
};

TEST_F(WindowTimers, FireOnTheWindowThreadNeverEarlyAndStopWhenKilled) {
  TimerLog log;
  std::thread::id owner;
  auto window = TimedWindow(log, &owner);
  owner = window->owner();

  const auto set_at = Clock::now();
  ASSERT_TRUE(win::SetTimer(window->hwnd(), 1, kPeriod.count()));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return log.Of(1).size() >= 5; }));
  // Killed on the window's thread, as handlers do: no tick can be under way meanwhile.
  Clock::time_point killed_at;
  window->thread().Invoke([&] {
    EXPECT_TRUE(win::KillTimer(window->hwnd(), 1));
    killed_at = Clock::now();
  });

  auto ticks = log.Of(1);
  auto previous = set_at;
  for (const auto& at : ticks) {
    EXPECT_GE(at - previous, kPeriod);
    EXPECT_LT(at - previous, kPeriod + kLatenessBound);
    previous = at;
  }
  EXPECT_FALSE(log.off_thread);

  // Another timer keeps ticking while the killed one stays silent.
  ASSERT_TRUE(win::SetTimer(window->hwnd(), 2, kPeriod.count()));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return log.Of(2).size() >= 5; }));
  for (const auto& at : log.Of(1)) EXPECT_LE(at, killed_at);
  EXPECT_FALSE(win::KillTimer(window->hwnd(), 1));  // already gone
}

TEST_F(WindowTimers, SettingAnIdAgainReplacesItsTimer) {
  TimerLog log;
  std::thread::id owner;
  auto window = TimedWindow(log, &owner);
  owner = window->owner();

  ASSERT_TRUE(win::SetTimer(window->hwnd(), 7, 40));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return log.Of(7).size() >= 1; }));
  Clock::time_point reset_at;
  window->thread().Invoke([&] {
    // Taken first: the new period runs from inside SetTimer, and no tick can come in
    // between on this thread.
    reset_at = Clock::now();
    EXPECT_TRUE(win::SetTimer(window->hwnd(), 7, 150));
  });
  const size_t before = log.Of(7).size();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return log.Of(7).size() >= before + 4; }));

  // After the reset only the 150 ms timer ticks: no two ticks closer than that.
  auto previous = reset_at;
  for (const auto& at : log.Of(7)) {
    if (at <= reset_at) continue;
    EXPECT_GE(at - previous, milliseconds(150));
    previous = at;
  }
}

TEST_F(WindowTimers, TimersOfAGoneWindowStop) {
  TimerLog log;
  std::thread::id owner;
  auto window = TimedWindow(log, &owner);
  owner = window->owner();
  const win::HWND hwnd = window->hwnd();
  ASSERT_TRUE(win::SetTimer(hwnd, 1, 20));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return log.Of(1).size() >= 1; }));
  window->thread().Invoke([&] { win::UnregisterWindow(hwnd); });
  const size_t after_unregister = log.Of(1).size();
  EXPECT_FALSE(win::SetTimer(hwnd, 1, 20));
  // The loop keeps running other tasks; none of them is a tick of the gone window.
  for (int i = 0; i < 5; ++i) {
    std::promise<void> ran;
    window->thread().loop()->PostDelayed(milliseconds(30), [&] { ran.set_value(); });
    ran.get_future().wait();
  }
  EXPECT_EQ(log.Of(1).size(), after_unregister);
}

}  // namespace
