#include "qrtvassit/push/base_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "support/test_env.h"

using namespace qr;

namespace {

// Records what the thread does; a pass can be held open with a gate.
class Recorder : public qrba::CBaseThread {
 public:
  std::atomic<int> passes{0};
  std::atomic<bool> hold{false};
  std::atomic<bool> in_pass{false};
  std::mutex mutex;
  std::vector<std::string> events;

  bool Run() override {
    in_pass = true;
    Note("run");
    ++passes;
    while (hold) std::this_thread::yield();
    in_pass = false;
    return passes < 1000;
  }
  void OnStart() override { Note("start"); }
  void OnExit() override { Note("exit"); }
  void Note(const std::string& e) {
    std::lock_guard lock(mutex);
    if (events.empty() || events.back() != e) events.push_back(e);
  }
};

TEST(BaseThread, RunOnceMakesOnePassBetweenStartAndExit) {
  Recorder t;
  ASSERT_TRUE(t.StartOnce());
  ASSERT_TRUE(qrtest::WaitUntil([&] { return !t.IsRunning(); }));
  EXPECT_TRUE(t.Wait(5000));
  EXPECT_EQ(t.passes, 1);
  EXPECT_EQ(t.events, (std::vector<std::string>{"start", "run", "exit"}));
  EXPECT_FALSE(t.IsRunning());
}

TEST(BaseThread, LoopRunsUntilRunSaysStop) {
  Recorder t;
  ASSERT_TRUE(t.Start());
  ASSERT_TRUE(qrtest::WaitUntil([&] { return !t.IsRunning(); }));
  EXPECT_EQ(t.passes, 1000);
  EXPECT_TRUE(t.StopAndClose());
  EXPECT_EQ(t.events, (std::vector<std::string>{"start", "run", "exit"}));
}

TEST(BaseThread, BoundedWaitAndStopRequestEndTheLoopAfterThePass) {
  Recorder t;
  t.hold = true;
  ASSERT_TRUE(t.Start());
  ASSERT_TRUE(qrtest::WaitUntil([&] { return t.in_pass.load(); }));
  EXPECT_TRUE(t.IsRunning());
  EXPECT_FALSE(t.Wait(50));  // the pass is blocked; the stop is requested
  t.hold = false;
  EXPECT_TRUE(t.Wait(5000));
  EXPECT_EQ(t.passes, 1);  // the loop ended after the current pass

  // Until StopAndClose the ended thread still counts as started: Start answers true
  // and starts nothing.
  EXPECT_TRUE(t.Start());
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(t.passes, 1);
  EXPECT_EQ(t.events, (std::vector<std::string>{"start", "run", "exit"}));

  // After StopAndClose it starts a new run.
  EXPECT_TRUE(t.StopAndClose());
  t.hold = true;
  ASSERT_TRUE(t.Start());
  ASSERT_TRUE(qrtest::WaitUntil([&] { return t.passes.load() == 2; }));
  EXPECT_TRUE(t.IsRunning());
  t.hold = false;
  EXPECT_TRUE(t.Wait(5000));
  EXPECT_EQ(t.passes, 2);
}

// A worker that deletes itself when its thread ends, like the push worker.
class SelfDeleting : public qrba::CBaseThread {
 public:
  explicit SelfDeleting(std::atomic<bool>& gone) : gone_(gone) {}
  ~SelfDeleting() override { gone_ = true; }
  bool Run() override { return true; }
  void OnExit() override { delete this; }

 private:
  std::atomic<bool>& gone_;
};

TEST(BaseThread, WorkerMayDeleteItselfOnExit) {
  std::atomic<bool> gone{false};
  auto* t = new SelfDeleting(gone);
  ASSERT_TRUE(t->StartOnce());
  EXPECT_TRUE(qrtest::WaitUntil([&] { return gone.load(); }));
}

}  // namespace
