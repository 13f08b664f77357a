/*
 * Tests in-process window messaging on RecordingWindows, each on its own MessageLoopThread.
 * SendMessage runs the handler on the window's thread and returns its result, and runs it at once
 * when called from that thread. Posts and sends keep queue order. Sends to a gone window or an
 * ended loop return 0 immediately, including a send that was already waiting. WaitServingSends and
 * a nested RunUntil keep serving messages. Owned posts run their release only when no handler sees
 * them, and threads sending to each other do not deadlock. Lookup, titles, visibility, rectangles,
 * a throwing handler and the WPARAM word helpers are also covered.
 */
#include "common/win/window_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <future>
#include <thread>

#include "support/test_env.h"
#include "tests/common/win/window_fixture.h"

using namespace qr;

namespace {

using qrtest::RecordingWindow;
using qrtest::WaitUntil;
// WM_USER is 1024, so this is 1025.
constexpr uint32_t kMsg = win::WM_USER + 1;

// Windows are reachable from other processes; keep their sockets in a private folder.
class WindowMessages : public ::testing::Test {
 protected:
  qrtest::ScopedHome home_;
};

TEST_F(WindowMessages, SendFromAnotherThreadRunsOnTheWindowThreadAndReturnsTheResult) {
  RecordingWindow window("C", "T", [](uint32_t, win::WPARAM w, win::LPARAM l) {
    return static_cast<win::LRESULT>(w) * 2 + l;
  });
  // The handler computes 20 * 2 + 2 = 42 on the window's thread, not on this one.
  EXPECT_EQ(win::SendMessage(window.hwnd(), kMsg, 20, 2), 42);
  ASSERT_EQ(window.handled().size(), 1u);
  EXPECT_EQ(window.handled()[0].thread, window.owner());
  EXPECT_NE(window.owner(), std::this_thread::get_id());
}

TEST_F(WindowMessages, SendFromTheOwnThreadCallsTheHandlerAtOnce) {
  RecordingWindow window;
  win::LRESULT result = 0;
  size_t seen_before_return = 0;
  window.thread().Invoke([&] {
    win::PostMessage(window.hwnd(), kMsg, 1, 0);  // queued behind this task
    result = win::SendMessage(window.hwnd(), kMsg, 2, 0);
    seen_before_return = window.handled().size();
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(seen_before_return, 1u);  // the send ran, the post had not
  ASSERT_TRUE(WaitUntil([&] { return window.count(kMsg) == 2; }));
  // The post ran second, carrying wparam 1.
  EXPECT_EQ(window.handled()[1].wparam, 1u);
}

TEST_F(WindowMessages, IsWindowThreadHoldsOnlyOnTheWindowsOwnThread) {
  RecordingWindow window;
  bool on_own = false;
  window.thread().Invoke([&] { on_own = win::IsWindowThread(window.hwnd()); });
  EXPECT_TRUE(on_own);
  EXPECT_FALSE(win::IsWindowThread(window.hwnd()));
  // Handle 0 never names a window.
  EXPECT_FALSE(win::IsWindowThread(0));
  const win::HWND gone = window.hwnd();
  // Unregistering happens on the owner thread; afterwards the handle no longer counts as owned by
  // that thread.
  window.thread().Invoke([&] { win::UnregisterWindow(gone); });
  window.thread().Invoke([&] { on_own = win::IsWindowThread(gone); });
  EXPECT_FALSE(on_own);
}

// A window thread waiting for a worker that is itself waiting in a send to that window:
// the wait serves the send, so both finish; a condition that never holds times out.
TEST_F(WindowMessages, WaitServingSendsLetsAWorkerSendingToTheWaiterFinish) {
  RecordingWindow window;
  bool finished = false;
  bool timed_out = true;
  window.thread().Invoke([&] {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      win::SendMessage(window.hwnd(), kMsg, 7, 0);
      done = true;
    });
    // Without serving sends, the worker's SendMessage would wait on this busy thread and done
    // would never turn true.
    finished = win::WaitServingSends([&] { return done.load(); }, std::chrono::seconds(10));
    worker.join();
    // A condition that never holds makes the wait return false after the 30 ms limit.
    timed_out = !win::WaitServingSends([] { return false; }, std::chrono::milliseconds(30));
  });
  EXPECT_TRUE(finished);
  EXPECT_TRUE(timed_out);
  EXPECT_EQ(window.count(kMsg), 1u);
  // Off any window thread it is a plain bounded wait.
  EXPECT_TRUE(win::WaitServingSends([] { return true; }, std::chrono::milliseconds(0)));
}

TEST_F(WindowMessages, PostsAndSendsOfOneWindowAreHandledInQueueOrder) {
  RecordingWindow window;
  for (win::WPARAM i = 0; i < 300; ++i) {
    // Every 50th message (i = 49, 99, ...) is sent and the rest are posted. The send returns i,
    // and it must not overtake the posts queued before it.
    if (i % 50 == 49) EXPECT_EQ(win::SendMessage(window.hwnd(), kMsg, i, 0), static_cast<win::LRESULT>(i));
    else EXPECT_TRUE(win::PostMessage(window.hwnd(), kMsg, i, 0));
  }
  ASSERT_TRUE(WaitUntil([&] { return window.count(kMsg) == 300; }));
  const auto handled = window.handled();
  // wparam equal to position proves that posts and sends were handled in queue order.
  for (size_t i = 0; i < handled.size(); ++i) EXPECT_EQ(handled[i].wparam, i);
}

TEST_F(WindowMessages, GoneWindowsAndEndedLoopsAnswerAtOnce) {
  RecordingWindow window;
  const win::HWND hwnd = window.hwnd();
  // The loop ends without unregistering, yet sends still return 0 and posts still fail.
  window.thread().Quit();
  EXPECT_EQ(win::SendMessage(hwnd, kMsg, 5, 0), 0);
  EXPECT_FALSE(win::PostMessage(hwnd, kMsg, 5, 0));

  EXPECT_EQ(win::SendMessage(0, kMsg, 5, 0), 0);
  EXPECT_FALSE(win::PostMessage(0, kMsg, 5, 0));
  EXPECT_FALSE(win::IsWindow(0));
  EXPECT_TRUE(window.handled().empty());
}

// The owner is busy in a handler while a worker's send is queued; then the window
// goes away (or the loop ends) and the worker must be released with 0.
class WaitingSendTest : public ::testing::TestWithParam<bool> {
 protected:
  qrtest::ScopedHome home_;
};

TEST_P(WaitingSendTest, IsReleasedWithZero) {
  const bool end_loop = GetParam();
  std::atomic<bool> go_on{false};
  std::promise<void> busy;
  // self is set only after construction; the handler reads it only when the posted message runs,
  // which is after that point.
  RecordingWindow* self = nullptr;
  RecordingWindow window("C", "T", [&](uint32_t msg, win::WPARAM w, win::LPARAM) -> win::LRESULT {
    if (msg == win::WM_USER + 9) {
      // Tells the test the handler is running, then blocks the window's thread until go_on.
      busy.set_value();
      WaitUntil([&] { return go_on.load(); });
      if (!end_loop) win::UnregisterWindow(self->hwnd());
    }
    return static_cast<win::LRESULT>(w);
  });
  self = &window;
  ASSERT_TRUE(win::PostMessage(window.hwnd(), win::WM_USER + 9, 0, 0));
  busy.get_future().wait();

  const int posts_before = window.dispatcher().posts;
  auto sent = std::async(std::launch::async, [&] { return win::SendMessage(window.hwnd(), kMsg, 77, 0); });
  // A rise in the dispatcher's post count shows the send's task is queued behind the busy handler.
  ASSERT_TRUE(WaitUntil([&] { return window.dispatcher().posts > posts_before; }));
  if (end_loop) window.thread().Quit();
  go_on = true;
  ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(sent.get(), 0);
  // The queued send was released without its handler ever running.
  EXPECT_EQ(window.count(kMsg), 0u);

  const auto start = std::chrono::steady_clock::now();
  // A later send also answers 0 within a second, whichever way the window went away.
  EXPECT_EQ(win::SendMessage(window.hwnd(), kMsg, 77, 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(WindowMessages, WaitingSendTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "LoopEnds" : "WindowUnregisters"; });

// An owned post's release runs exactly when the handler never sees the message.
TEST_F(WindowMessages, OwnedPostsAreReleasedOnlyWhenNoHandlerRuns) {
  // kWindowGone unregisters before posting, and kOtherProcess flips the top bit so the handle's
  // pid part is not ours.
  enum class Fate { kHandled, kWindowCloses, kLoopEnds, kWindowGone, kOtherProcess };
  for (const Fate fate : {Fate::kHandled, Fate::kWindowCloses, Fate::kLoopEnds, Fate::kWindowGone,
                          Fate::kOtherProcess}) {
    SCOPED_TRACE(static_cast<int>(fate));
    std::atomic<int> released{0};
    auto release = [&released] { ++released; };
    RecordingWindow window;
    win::HWND target = window.hwnd();
    if (fate == Fate::kWindowGone) window.thread().Invoke([&] { win::UnregisterWindow(target); });
    if (fate == Fate::kOtherProcess) target ^= uint64_t{1} << 63;  // another process id

    bool queued = false;
    // Posted from the window's own thread, so nothing is handled before the window
    // closes or the loop ends in the same task.
    window.thread().Invoke([&] {
      queued = win::PostOwnedMessage(target, kMsg, 1, 2, release);
      if (fate == Fate::kWindowCloses) win::UnregisterWindow(target);
      if (fate == Fate::kLoopEnds) window.thread().loop()->Quit();
    });
    if (fate == Fate::kHandled) {
      ASSERT_TRUE(WaitUntil([&] { return window.count(kMsg) == 1; }));
    }
    window.thread().Quit();
    window.thread().Join();

    const bool handled = fate == Fate::kHandled;
    // Posting succeeds for handled, closes-later and loop-ends; it fails when the window is
    // already gone or belongs to another process.
    EXPECT_EQ(queued, handled || fate == Fate::kWindowCloses || fate == Fate::kLoopEnds);
    EXPECT_EQ(window.count(kMsg), handled ? 1u : 0u);
    // Release runs exactly once in each unhandled fate, including when the post itself failed, and
    // never when the handler ran.
    EXPECT_EQ(released.load(), handled ? 0 : 1);
  }
}

TEST_F(WindowMessages, ThreadsSendingToEachOtherDoNotDeadlock) {
  constexpr uint32_t kStart = win::WM_USER + 1, kAnswer = win::WM_USER + 2;
  // Both handlers must be inside kStart before either sends, so each send targets a thread already
  // busy in a handler.
  std::barrier both_in_handlers(2);
  win::HWND peer_of_a = 0, peer_of_b = 0;
  auto reaction = [&](win::HWND* peer) {
    return [&, peer](uint32_t msg, win::WPARAM w, win::LPARAM) -> win::LRESULT {
      if (msg == kStart) {
        both_in_handlers.arrive_and_wait();
        // Trace: a gets w = 1, b answers kAnswer with 10, so a returns 11; likewise b returns 20 +
        // 1 = 21.
        return win::SendMessage(*peer, kAnswer, w, 0) + 1;
      }
      return static_cast<win::LRESULT>(w) * 10;
    };
  };
  RecordingWindow a("A", "a", reaction(&peer_of_a));
  RecordingWindow b("B", "b", reaction(&peer_of_b));
  peer_of_a = b.hwnd();
  peer_of_b = a.hwnd();

  auto from_a = std::async(std::launch::async, [&] { return win::SendMessage(a.hwnd(), kStart, 1, 0); });
  auto from_b = std::async(std::launch::async, [&] { return win::SendMessage(b.hwnd(), kStart, 2, 0); });
  ASSERT_EQ(from_a.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  ASSERT_EQ(from_b.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(from_a.get(), 11);
  EXPECT_EQ(from_b.get(), 21);
  // Each window's last message, the kAnswer, ran on its owner even though that thread was blocked
  // in its own send.
  EXPECT_EQ(b.handled().back().thread, b.owner());
  EXPECT_EQ(a.handled().back().thread, a.owner());
}

TEST_F(WindowMessages, MessagesKeepFlowingDuringANestedModalLoop) {
  constexpr uint32_t kModal = win::WM_USER + 1, kEndModal = win::WM_USER + 2, kQuery = win::WM_USER + 3;
  bool modal_done = false;  // only touched on the window's thread
  std::atomic<bool> in_modal{false};
  std::atomic<bool> modal_returned{false};
  std::shared_ptr<win::MessageLoop> loop;
  RecordingWindow window("C", "T", [&](uint32_t msg, win::WPARAM w, win::LPARAM) -> win::LRESULT {
    if (msg == kModal) {
      in_modal = true;
      // The nested RunUntil inside the handler keeps draining the same loop until kEndModal sets
      // modal_done.
      loop->RunUntil([&] { return modal_done; });
      modal_returned = true;
    }
    if (msg == kEndModal) modal_done = true;
    return static_cast<win::LRESULT>(w);
  });
  loop = window.thread().loop();
  ASSERT_TRUE(win::PostMessage(window.hwnd(), kModal, 0, 0));
  ASSERT_TRUE(WaitUntil([&] { return in_modal.load(); }));
  // Both the send and the post are served while the modal loop is still running.
  EXPECT_EQ(win::SendMessage(window.hwnd(), kQuery, 5, 0), 5);
  ASSERT_TRUE(win::PostMessage(window.hwnd(), kQuery, 6, 0));
  EXPECT_FALSE(modal_returned);
  ASSERT_TRUE(win::PostMessage(window.hwnd(), kEndModal, 0, 0));
  ASSERT_TRUE(WaitUntil([&] { return modal_returned.load(); }));
  // Both kQuery messages were handled inside the modal loop, one sent and one posted.
  EXPECT_EQ(window.count(kQuery), 2u);
}

TEST_F(WindowMessages, FindWindowTitlesVisibilityAndRectangles) {
  RecordingWindow bar("BarClass", "barrageWindow");
  RecordingWindow other("OtherClass", "Other");
  // Class and title matching both ignore case.
  EXPECT_EQ(win::FindWindow("barclass", "BARRAGEWINDOW"), bar.hwnd());
  EXPECT_EQ(win::FindWindow(std::nullopt, "Other"), other.hwnd());
  EXPECT_EQ(win::FindWindow("OtherClass", std::nullopt), other.hwnd());
  EXPECT_EQ(win::FindWindow("BarClass", "Other"), 0u);

  EXPECT_TRUE(win::SetWindowTitle(bar.hwnd(), "renamed"));
  EXPECT_EQ(win::FindWindow("BarClass", "barrageWindow"), 0u);
  EXPECT_EQ(win::FindWindow("BarClass", "renamed"), bar.hwnd());
  EXPECT_EQ(win::GetWindowTitle(bar.hwnd()), "renamed");

  EXPECT_FALSE(win::IsWindowVisible(bar.hwnd()));
  EXPECT_TRUE(win::SetWindowVisible(bar.hwnd(), true));
  EXPECT_TRUE(win::IsWindowVisible(bar.hwnd()));
  const win::Rect rect{100, 50, 440, 812};
  EXPECT_TRUE(win::SetWindowRect(bar.hwnd(), rect));
  EXPECT_EQ(win::GetWindowRect(bar.hwnd()), rect);
  // Width is right minus left: 440 - 100 = 340.
  EXPECT_EQ(rect.width(), 340);

  EXPECT_NE(bar.hwnd() >> 32, 0u);  // the owner's pid travels in the handle
  const win::HWND gone = other.hwnd();
  // Unregistering runs on the window's own thread.
  other.thread().Invoke([&] { EXPECT_TRUE(win::UnregisterWindow(gone)); });
  EXPECT_FALSE(win::IsWindow(gone));
  EXPECT_EQ(win::FindWindow("OtherClass", std::nullopt), 0u);
  // GetWindowRect returns an empty optional for a gone window.
  EXPECT_FALSE(win::GetWindowRect(gone).has_value());
  EXPECT_FALSE(win::SetWindowTitle(gone, "x"));
}

TEST_F(WindowMessages, AHandlerThatThrowsAnswersZero) {
  RecordingWindow window("C", "T", [](uint32_t, win::WPARAM, win::LPARAM) -> win::LRESULT {
    throw std::runtime_error("boom");
  });
  // The exception does not escape: the send answers 0, and the second send shows the window still
  // works.
  EXPECT_EQ(win::SendMessage(window.hwnd(), kMsg, 3, 0), 0);
  EXPECT_EQ(win::SendMessage(window.hwnd(), kMsg, 3, 0), 0);  // and keeps working
}

TEST_F(WindowMessages, WordHelpersKeepTheWindowsLayout) {
  // MakeWParam puts the first value in the low word and the second in the high word.
  const win::WPARAM w = win::MakeWParam(3, 0);  // menu command 3, notification 0
  EXPECT_EQ(win::LoWord(w), 3);
  EXPECT_EQ(win::HiWord(w), 0);
  // -120 stored as uint16_t is 65416 in the high word, and WheelDelta reads it back as signed
  // -120.
  EXPECT_EQ(win::WheelDelta(win::MakeWParam(0, static_cast<uint16_t>(-120))), -120);
  // These constants must keep their fixed values.
  EXPECT_EQ(win::WM_USER, 1024u);
  EXPECT_EQ(win::WM_TIMER, 0x113u);
  EXPECT_EQ(win::SC_CLOSE, 0xF060u);
}

}  // namespace
