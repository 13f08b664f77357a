/*
 * Exercises MessageLoopThread, a thread that runs a task loop. Post queues tasks in order,
 * PostDelayed holds a task until its delay passes, and Invoke runs a task on the loop and waits
 * for it. RunUntil runs the loop nested, and only on the loop's own thread. After Quit, pending
 * tasks are destroyed and Post refuses new ones; after Join, Invoke runs nothing.
 */
#include "common/win/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "support/test_env.h"

using namespace qr;

namespace {

using std::chrono::milliseconds;

TEST(MessageLoop, RunsPostedTasksInOrderAndDelayedOnesNotEarly) {
  win::MessageLoopThread thread;
  std::vector<int> order;
  std::atomic<bool> done{false};
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point delayed_at;
  // The delayed task is posted before the 50 immediate ones yet must run after all of them, so 99
  // ends the order.
  thread.loop()->PostDelayed(milliseconds(80), [&] {
    delayed_at = std::chrono::steady_clock::now();
    order.push_back(99);
    done = true;
  });
  for (int i = 0; i < 50; ++i) thread.loop()->Post([&order, i] { order.push_back(i); });
  ASSERT_TRUE(qrtest::WaitUntil([&] { return done.load(); }));
  ASSERT_EQ(order.size(), 51u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  EXPECT_GE(delayed_at - start, milliseconds(80));
}

TEST(MessageLoop, QuitDestroysPendingTasksAndRefusesNewOnes) {
  auto witness = std::make_shared<int>(0);
  std::weak_ptr<int> watch = witness;
  win::MessageLoopThread thread;
  std::promise<void> blocked, release;
  auto release_future = release.get_future();
  // This task holds the loop thread, so the next two tasks stay queued until Quit.
  thread.loop()->Post([&] {
    blocked.set_value();
    release_future.wait();
  });
  blocked.get_future().wait();
  thread.loop()->Post([witness] {});
  thread.loop()->PostDelayed(milliseconds(1), [witness] {});
  witness.reset();
  thread.Quit();
  // Quit itself must destroy the queued tasks, releasing their copies of witness, before the
  // blocked task is let go.
  EXPECT_TRUE(watch.expired());  // destroyed, not kept
  EXPECT_FALSE(thread.loop()->Post([] {}));
  release.set_value();
  thread.Join();
  bool ran = false;
  EXPECT_FALSE(thread.Invoke([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(MessageLoop, QuitWhileTheLoopWaitsForADelayedTask) {
  // The rounds repeat so that Quit arrives at different points of the loop's sleep.
  for (int round = 0; round < 20; ++round) {
    win::MessageLoopThread thread;
    bool ran = false;
    thread.loop()->PostDelayed(std::chrono::seconds(30), [&] { ran = true; });
    thread.Invoke([] {});  // the loop is now asleep until the delayed task is due
    thread.Quit();
    thread.Join();
    EXPECT_FALSE(ran);
  }
}

TEST(MessageLoop, NestedRunUntilReturnsOnItsConditionOrOnQuit) {
  win::MessageLoopThread thread;
  bool nested_result = false, finished_nested = false;
  thread.Invoke([&] {
    int steps = 0;
    thread.loop()->Post([&] { ++steps; });
    thread.loop()->Post([&] { ++steps; });
    nested_result = thread.loop()->RunUntil([&] { return steps == 2; });
    finished_nested = true;
  });
  EXPECT_TRUE(nested_result);
  EXPECT_TRUE(finished_nested);

  std::atomic<int> nested_quit_result{-1};
  // With a condition that is never true, the nested RunUntil can end only through the Quit posted
  // next, and it then returns false. The -1 start value shows whether it ran at all.
  thread.loop()->Post([&] { nested_quit_result = thread.loop()->RunUntil([] { return false; }); });
  thread.loop()->Post([&] { thread.Quit(); });
  thread.Join();
  EXPECT_EQ(nested_quit_result, 0);

  win::MessageLoopThread other;
  EXPECT_FALSE(other.loop()->RunUntil([] { return true; }));  // not its thread
}

}  // namespace
