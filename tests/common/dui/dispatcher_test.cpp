// The system layer's dispatcher on the Qt event loop.
#include <thread>

#include "common/dui/qt_dispatcher.h"
#include "common/win/message_loop.h"
#include "tests/common/dui/dui_fixture.h"

using namespace qr;

namespace {

using Clock = std::chrono::steady_clock;
using duitest::PumpUntil;

TEST(QtDispatcherTest, PostsRunOnTheGuiThreadInOrderAndNeverInline) {
  dui::QtDispatcher dispatcher;
  EXPECT_TRUE(dispatcher.IsCurrentThread());
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  // Posting from the dispatcher's own thread queues the task; it does not run inside Post.
  ASSERT_TRUE(dispatcher.Post([&] { order.push_back(0); }));
  EXPECT_TRUE(order.empty());  // not inline on its own thread
  // Fifty posts come from another thread. All of them must run after task 0, in the order posted,
  // on this test's thread.
  std::thread other([&] {
    EXPECT_FALSE(dispatcher.IsCurrentThread());
    for (int i = 1; i <= 50; ++i)
      dispatcher.Post([&, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
  });
  other.join();
  // 51 tasks in all: task 0 plus the fifty from the other thread.
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 51; }));
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(order[i], i);
  for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(QtDispatcherTest, DelayedTasksNeverRunEarly) {
  dui::QtDispatcher dispatcher;
  std::vector<Clock::duration> lateness;
  // Each delay is posted from its own short-lived thread, joined before the next. Lateness is
  // measured from the moment of posting, so a negative value would mean the task ran before its
  // delay.
  for (int ms : {30, 5, 17}) {
    std::thread([&, ms] {
      const auto posted = Clock::now();
      dispatcher.PostDelayed(std::chrono::milliseconds(ms), [&, ms, posted] {
        lateness.push_back(Clock::now() - posted - std::chrono::milliseconds(ms));
      });
    }).join();
  }
  ASSERT_TRUE(PumpUntil([&] { return lateness.size() == 3; }));
  for (const auto& late : lateness) EXPECT_GE(late.count(), 0);
}

TEST(QtDispatcherTest, RunUntilNestsAndSeesTasksPostedFromOtherThreads) {
  dui::QtDispatcher dispatcher;
  bool outer_done = false, inner_done = false, after_inner = false;
  // This task nests RunUntil on inner_done. inner_done is set by a task queued behind it from
  // another thread. The outer RunUntil also waits for after_inner, so it passes only once the
  // nested loop has returned.
  dispatcher.Post([&] {
    // A task that nests a loop still lets the tasks behind it run.
    EXPECT_TRUE(dispatcher.RunUntil([&] { return inner_done; }));
    after_inner = true;
  });
  std::thread([&] {
    dispatcher.Post([&] { inner_done = true; });
    dispatcher.Post([&] { outer_done = true; });
  }).join();
  EXPECT_TRUE(dispatcher.RunUntil([&] { return outer_done && after_inner; }));
  EXPECT_TRUE(inner_done);
}

TEST(QtDispatcherTest, ShutdownDestroysPendingTasksAndRefusesNewOnes) {
  auto dispatcher = std::make_unique<dui::QtDispatcher>();
  auto token = std::make_shared<int>(0);
  bool ran = false;
  ASSERT_TRUE(dispatcher->Post([token, &ran] { ran = true; }));
  ASSERT_TRUE(dispatcher->PostDelayed(std::chrono::milliseconds(1), [token, &ran] { ran = true; }));
  // Three owners of the token: the local shared_ptr plus the copies captured by the two queued
  // tasks.
  EXPECT_EQ(token.use_count(), 3);
  dispatcher->Shutdown();
  EXPECT_EQ(token.use_count(), 1);  // both destroyed, neither run
  // Post fails after Shutdown, and the rejected task's copy of the token is released at once.
  EXPECT_FALSE(dispatcher->Post([token] {}));
  EXPECT_EQ(token.use_count(), 1);
  // After Shutdown, RunUntil fails even when its condition already holds.
  EXPECT_FALSE(dispatcher->RunUntil([] { return true; }));
  duitest::Settle();
  EXPECT_FALSE(ran);
}

class DispatcherWindowsTest : public duitest::DuiTest {};

// The GUI thread blocked in a send to a worker's window still serves the worker's
// sends to the GUI thread's windows.
TEST_F(DispatcherWindowsTest, SendsBetweenGuiAndWorkerWindowsDoNotDeadlock) {
  dui::SHostWnd host;
  ASSERT_TRUE(host.CreateFromXml(R"(<window title="guiWindow" width="50" height="50"/>)"));
  // Answers WM_USER with twice wparam and passes every other message to the base class.
  struct Doubler : dui::SHostWnd {
    bool ProcessWindowMessage(uint32_t msg, win::WPARAM w, win::LPARAM l, win::LRESULT& r) override {
      if (msg != win::WM_USER) return dui::SHostWnd::ProcessWindowMessage(msg, w, l, r);
      r = static_cast<win::LRESULT>(w * 2);
      return true;
    }
  } doubler;
  ASSERT_TRUE(doubler.CreateFromXml(R"(<window title="doubler" width="50" height="50"/>)"));

  win::MessageLoopThread worker;
  win::HWND worker_window = 0;
  const win::HWND gui_window = doubler.GetHwnd();
  // The worker window is registered on the worker's thread and loop. Its handler sends WM_USER to
  // the doubler on the GUI thread and adds 1 to the answer.
  ASSERT_TRUE(worker.Invoke([&] {
    win::WindowDefinition definition;
    definition.class_name = "Worker";
    definition.title = "worker";
    definition.dispatcher = worker.loop();
    definition.handler = [gui_window](uint32_t, win::WPARAM w, win::LPARAM) {
      return win::SendMessage(gui_window, win::WM_USER, w, 0) + 1;
    };
    worker_window = win::RegisterWindow(std::move(definition));
  }));
  ASSERT_NE(worker_window, 0u);
  // 10 is doubled to 20 by the doubler, then the worker adds 1. This works only because the GUI
  // thread serves the worker's send while it is blocked in its own.
  EXPECT_EQ(win::SendMessage(worker_window, win::WM_USER + 7, 10, 0), 21);
  // The window is unregistered on the worker thread that registered it.
  worker.Invoke([&] { win::UnregisterWindow(worker_window); });
}

}  // namespace
