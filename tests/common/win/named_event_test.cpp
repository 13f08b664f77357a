/*
 * Checks NamedEvent, a manual-reset event shared by name between processes, against a helper
 * process driven by text commands. A newly created event starts signalled and Reset clears it. Set
 * wakes waiters, and the event stays set until reset. Waits end at their bound even while another
 * live process holds the event, and processes killed mid-operation leave nothing that blocks
 * others. The name lasts only while some handle to it is open.
 */
#include "common/win/named_event.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "support/test_env.h"
#include "tests/common/win/peer_process.h"

using namespace qr;

namespace {

using qrtest::PeerProcess;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class NamedEventTest : public ::testing::Test {
 protected:
  qrtest::ScopedHome home_;
};

// Generous for a sanitizer build on two loaded cores.
constexpr milliseconds kSlack(3000);

// "signalled 12" -> 12
long TookMs(const std::optional<std::string>& line) {
  // A line without a space also parses whole, because npos plus one wraps to zero.
  return line ? std::stol(line->substr(line->find(' ') + 1)) : -1;
}

char StateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  // The state letter follows the last closing parenthesis and a space, because the process name
  // inside the parentheses may itself hold spaces or parentheses. '?' means the file was
  // unreadable or too short.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
}

TEST_F(NamedEventTest, CreatedSignalledAndResetMakesTheOtherProcessTimeOut) {
  auto event = win::NamedEvent::OpenOrCreate("QRDMShareDataREvent");
  ASSERT_TRUE(event);
  EXPECT_TRUE(event->created());
  // A fresh event starts signalled, and the peer's first zero wait confirms it from the other
  // process.
  EXPECT_EQ(event->Wait(0), win::WaitResult::kSignalled);

  PeerProcess peer({"objects"});
  peer.WriteLine("event QRDMShareDataREvent");
  EXPECT_EQ(peer.WaitFor("event"), "opened");
  peer.WriteLine("wait 0");
  EXPECT_EQ(peer.WaitFor("signalled").has_value(), true);

  ASSERT_TRUE(event->Reset());
  peer.WriteLine("wait 300");
  auto timed_out = peer.WaitFor("timed-out");
  ASSERT_TRUE(timed_out);
  // The peer reports how long its wait took, which must be the whole 300 ms bound but not far
  // beyond it.
  EXPECT_GE(TookMs(timed_out), 300);
  EXPECT_LT(TookMs(timed_out), 300 + kSlack.count());

  // Manual reset: a set stays set for every waiter until reset.
  peer.WriteLine("set");
  ASSERT_EQ(peer.WaitFor("done"), "");
  EXPECT_EQ(event->Wait(0), win::WaitResult::kSignalled);
  EXPECT_EQ(event->Wait(0), win::WaitResult::kSignalled);
}

TEST_F(NamedEventTest, SetWakesAWaiterInAnotherProcess) {
  auto event = win::NamedEvent::OpenOrCreate("Wake");
  ASSERT_TRUE(event);
  ASSERT_TRUE(event->Reset());
  PeerProcess peer({"objects"});
  peer.WriteLine("event Wake");
  ASSERT_EQ(peer.WaitFor("event"), "opened");
  peer.WriteLine("wait 30000");
  ASSERT_TRUE(peer.WaitFor("waiting"));
  // Waiting for the sleeping state shows the peer is really blocked before Set, so the elapsed
  // time measures the wakeup itself.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return StateOf(peer.pid()) == 'S'; }));  // asleep in the wait
  const auto set_at = Clock::now();
  ASSERT_TRUE(event->Set());
  auto woke = peer.WaitFor("signalled");
  ASSERT_TRUE(woke);
  EXPECT_LT(Clock::now() - set_at, kSlack);
}

TEST_F(NamedEventTest, ProcessesKilledInsideEventOperationsDoNotHangOthers) {
  auto event = win::NamedEvent::OpenOrCreate("Robust");
  ASSERT_TRUE(event);
  PeerProcess holder({"objects"});
  holder.WriteLine("event Robust");
  ASSERT_EQ(holder.WaitFor("event"), "opened");
  holder.WriteLine("hold-inner");
  ASSERT_TRUE(holder.WaitFor("holding"));

  // Held by a live process: the wait still ends at its bound.
  auto start = Clock::now();
  EXPECT_EQ(event->Wait(300), win::WaitResult::kTimedOut);
  EXPECT_GE(Clock::now() - start, milliseconds(300));
  EXPECT_LT(Clock::now() - start, milliseconds(300) + kSlack);

  holder.Kill(SIGKILL);
  ASSERT_TRUE(holder.Wait());
  start = Clock::now();
  // This test never reset the event, so once the dead holder no longer blocks it, the wait returns
  // signalled at once.
  EXPECT_EQ(event->Wait(10000), win::WaitResult::kSignalled);
  EXPECT_LT(Clock::now() - start, kSlack);

  // A waiter killed in the middle of its wait leaves nothing that blocks a Set.
  ASSERT_TRUE(event->Reset());
  PeerProcess waiter({"objects"});
  waiter.WriteLine("event Robust");
  ASSERT_EQ(waiter.WaitFor("event"), "opened");
  waiter.WriteLine("wait 60000");
  ASSERT_TRUE(waiter.WaitFor("waiting"));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return StateOf(waiter.pid()) == 'S'; }));
  waiter.Kill(SIGKILL);
  ASSERT_TRUE(waiter.Wait());
  start = Clock::now();
  EXPECT_TRUE(event->Set());
  EXPECT_TRUE(event->Reset());
  // After Set and Reset the event must be unsignalled again, so the short wait times out.
  EXPECT_EQ(event->Wait(50), win::WaitResult::kTimedOut);
  EXPECT_LT(Clock::now() - start, kSlack);
}

TEST_F(NamedEventTest, TheNameDisappearsWithItsLastHolder) {
  auto event = win::NamedEvent::OpenOrCreate("Short");
  ASSERT_TRUE(event);
  ASSERT_TRUE(event->Reset());
  auto second = win::NamedEvent::OpenOrCreate("Short");
  ASSERT_TRUE(second);
  // The second handle opens the existing object, which still carries the reset state.
  EXPECT_FALSE(second->created());
  EXPECT_EQ(second->Wait(0), win::WaitResult::kTimedOut);
  event.reset();
  second.reset();
  auto again = win::NamedEvent::OpenOrCreate("Short");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->created());
  EXPECT_EQ(again->Wait(0), win::WaitResult::kSignalled);
}

}  // namespace
