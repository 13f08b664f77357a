// The push worker against the real platform-sim: join, hand-off order, restarts,
// back-off, broken streams and heartbeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include "common/win/message_loop.h"
#include "common/win/text.h"
#include "qrtvassit/push/push_channel.h"
#include "qrtvassit/push/barrage_messages.h"
#include "qrtvassit/shell/run_mode.h"
#include "tools/platform-sim/sim_process.h"
#include "support/test_env.h"

using namespace qr;

namespace {

using namespace std::chrono_literals;

struct Received {
  uint32_t msg;
  win::WPARAM wparam;
  std::string text;
  std::chrono::steady_clock::time_point at;
};

// A window on its own thread that owns a PushChannel and restarts it on 4029, like the
// barrage window does.
class PushTestWindow {
 public:
  explicit PushTestWindow(qrba::PushChannel::WaitForRoom wait_for_room = {}) {
    thread_.Invoke([this, wait_for_room] {
      win::WindowDefinition definition;
      definition.class_name = "PushTestWindow";
      definition.title = "push";
      definition.dispatcher = thread_.loop();
      definition.handler = [this](uint32_t msg, win::WPARAM w, win::LPARAM l) { return Handle(msg, w, l); };
      hwnd_ = win::RegisterWindow(std::move(definition));
      channel_ = std::make_unique<qrba::PushChannel>(hwnd_, wait_for_room);
    });
  }

  ~PushTestWindow() {
    thread_.Invoke([this] {
      if (auto w = channel_->current()) w->StopClient();
      win::UnregisterWindow(hwnd_);
    });
  }

  void Start() {
    thread_.Invoke([this] { channel_->StartPushWorker(); });
  }
  // Returns PushConnected as the restart left it (the new worker cannot have joined yet).
  bool Restart() {
    bool connected = true;
    thread_.Invoke([&] {
      channel_->RestartPushWorker();
      connected = qrba::PushConnected();
    });
    return connected;
  }
  const qrba::PushCounters& counters() { return channel_->context().counters; }
  void SetDeadlines(const qrba::PushDeadlines& deadlines) {
    thread_.Invoke([&] { channel_->context().deadlines = deadlines; });
  }
  std::shared_ptr<qrba::Barrage_thread> current() {
    std::shared_ptr<qrba::Barrage_thread> worker;
    thread_.Invoke([&] { worker = channel_->current(); });
    return worker;
  }
  void HeartbeatTick() {
    thread_.Invoke([this] { channel_->OnHeartbeatTick(); });
  }

  std::vector<Received> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  int Count(uint32_t msg) const {
    auto l = log();
    return static_cast<int>(std::count_if(l.begin(), l.end(), [&](const Received& r) { return r.msg == msg; }));
  }
  std::vector<std::string> Bodies() const {
    std::vector<std::string> out;
    for (const auto& r : log()) {
      if (r.msg == qrba::kMsgPushBody) out.push_back(r.text);
    }
    return out;
  }

 private:
  win::LRESULT Handle(uint32_t msg, win::WPARAM w, win::LPARAM l) {
    Received r{msg, w, {}, std::chrono::steady_clock::now()};
    if (msg == qrba::kMsgPushBody || msg == qrba::kMsgSystemNotice) {
      r.text = reinterpret_cast<const char*>(l);
    }
    {
      std::lock_guard lock(mutex_);
      log_.push_back(r);
    }
    if (msg == qrba::kMsgRestartPush) channel_->RestartPushWorker();
    return 0;
  }

  win::MessageLoopThread thread_;
  win::HWND hwnd_ = 0;
  std::unique_ptr<qrba::PushChannel> channel_;
  mutable std::mutex mutex_;
  std::vector<Received> log_;
};

class PushWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* argv[] = {"QuorinBarrageTool", "123"};
    qrba::RecordStartup(2, argv);
  }
  qrtest::ScopedHome home_;
  qrtest::TempDir dir_;
};

TEST_F(PushWorker, JoinsAndHandsOverBodiesInOrder) {
  qrtest::SimProcess sim({"--scenario-once", "--scenario",
                          qrtest::WriteScenario(dir_, {
                              R"({"after_ms": 50, "bodies": [{"code":"a"}, {"code":"b"}]})",
                              R"({"after_ms": 10, "body": {"code":"split"}, "split": [3, 20]})",
                              R"({"after_ms": 10, "op": 8, "body": {"again":1}})",
                          })});
  ASSERT_TRUE(sim.started());
  PushTestWindow window;
  window.Start();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.Bodies().size() == 5; }));
  // The auth reply's body comes before the notice; a second op-8 brings no second notice.
  EXPECT_EQ(window.Bodies(), (std::vector<std::string>{R"({"code":0})", R"({"code":"a"})",
                                                       R"({"code":"b"})", R"({"code":"split"})",
                                                       R"({"again":1})"}));
  const auto log = window.log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0].msg, qrba::kMsgPushBody);
  EXPECT_EQ(log[1].msg, qrba::kMsgSystemNotice);
  EXPECT_EQ(win::AnsiToUtf16(log[1].text), qrba::kJoinedNotice);
  EXPECT_EQ(log[1].wparam, 2u);
  EXPECT_EQ(log[2].msg, qrba::kMsgHeartbeatTimer);
  EXPECT_EQ(log[2].wparam, 1u);
  EXPECT_EQ(window.Count(qrba::kMsgSystemNotice), 1);
  EXPECT_EQ(window.Count(qrba::kMsgHeartbeatTimer), 1);
  EXPECT_TRUE(qrba::PushConnected());
  EXPECT_EQ(sim.CountJournal(R"("Rid":123)"), 1);
  EXPECT_EQ(sim.CountJournal(R"("Uid":0)"), 1);

  // A heartbeat sent from a thread other than the worker's reaches the server.
  window.HeartbeatTick();
  EXPECT_TRUE(qrtest::WaitUntil([&] { return sim.CountJournal("heartbeat") == 1; }));
}

TEST_F(PushWorker, NoPushAddressRestartsAboutOncePerSecondWithoutOpeningAWebsocket) {
  qrtest::TempDir answers_dir;
  qrtest::WriteFileText(answers_dir / "answers.json", R"({"/ajax/goimConf": {"body": {"status": 1}}})");
  const struct {
    const char* what;
    bool platform_reachable;
  } cases[] = {{"an answer without \"host\"", true}, {"no answer at all", false}};
  for (const auto& c : cases) {
    qrtest::SimProcess sim({"--answers", answers_dir / "answers.json"});
    ASSERT_TRUE(sim.started()) << c.what;
    std::unique_ptr<qrtest::ScopedEnv> web;
    if (!c.platform_reachable) web = std::make_unique<qrtest::ScopedEnv>("QRBA_WEB_HOST", "127.0.0.1:1");
    PushTestWindow window;
    window.Start();
    ASSERT_TRUE(qrtest::WaitUntil([&] { return window.Count(qrba::kMsgRestartPush) >= 3; }, 10s)) << c.what;
    const auto log = window.log();
    const auto gap = log[2].at - log[1].at;
    EXPECT_GE(gap, 900ms) << c.what;
    EXPECT_LE(gap, 3000ms) << c.what;
    EXPECT_FALSE(qrba::PushConnected()) << c.what;
    EXPECT_EQ(window.Count(qrba::kMsgSystemNotice), 0) << c.what;
    EXPECT_EQ(sim.CountJournal("ws_open"), 0) << c.what;
    if (c.platform_reachable) {
      EXPECT_GE(sim.CountJournal("/ajax/goimConf"), 3) << c.what;
    }
    EXPECT_GE(window.counters().configs_without_host.load(), 3u) << c.what;
    EXPECT_EQ(window.counters().connect_failures.load(), 0u) << c.what;
  }
}

// The first worker waits on a slow push-config answer that brings no address; the
// streamer reconnects meanwhile and the new worker joins. When the old worker's answer
// finally arrives, it must leave the new connection's state alone.
TEST_F(PushWorker, WorkerReplacedDuringItsConfigRequestTouchesNothingShared) {
  qrtest::SimProcess good;
  ASSERT_TRUE(good.started());
  qrtest::TempDir answers_dir;
  qrtest::WriteFileText(answers_dir / "answers.json",
                        R"({"/ajax/goimConf": {"delay_ms": 1500, "body": {"status": 1}}})");
  qrtest::SimProcess slow({"--answers", answers_dir / "answers.json"});
  ASSERT_TRUE(slow.started());
  PushTestWindow window;
  window.Start();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return slow.CountJournal("/ajax/goimConf") == 1; }));
  auto replaced = window.current();
  {
    // The new worker asks the good platform.
    qrtest::ScopedEnv web("QRBA_WEB_HOST", ("127.0.0.1:" + std::to_string(good.http_port())).c_str());
    EXPECT_FALSE(window.Restart());
    ASSERT_TRUE(qrtest::WaitUntil([&] { return qrba::PushConnected().load(); }));
  }
  ASSERT_TRUE(qrtest::WaitUntil([&] { return !replaced->IsRunning(); }));
  EXPECT_TRUE(qrba::PushConnected());
  EXPECT_EQ(window.Count(qrba::kMsgRestartPush), 0);
  EXPECT_EQ(window.Count(qrba::kMsgSystemNotice), 1);
  EXPECT_EQ(good.CountJournal("ws_open"), 1);
  EXPECT_EQ(good.CountJournal("ws_close"), 0);
}

TEST_F(PushWorker, FailedConnectionsRestartWithGrowingPauses) {
  // A port nobody listens on, and a secure address the plain client cannot open.
  for (const char* host : {"ws://127.0.0.1:1/sub", "wss://127.0.0.1:1/sub"}) {
    qrtest::TempDir answers_dir;
    qrtest::WriteFileText(answers_dir / "answers.json",
                          std::string(R"({"/ajax/goimConf": {"body": {"host": ")") + host + R"("}}})");
    qrtest::SimProcess sim({"--answers", answers_dir / "answers.json"});
    ASSERT_TRUE(sim.started()) << host;
    PushTestWindow window;
    window.Start();
    ASSERT_TRUE(qrtest::WaitUntil([&] { return window.Count(qrba::kMsgRestartPush) >= 3; }, 15s)) << host;
    std::vector<std::chrono::steady_clock::time_point> restarts;
    for (const auto& r : window.log()) {
      if (r.msg == qrba::kMsgRestartPush) restarts.push_back(r.at);
    }
    // 1 s, then 2 s after the next attempt.
    EXPECT_GE(restarts[1] - restarts[0], 1800ms) << host;
    EXPECT_EQ(window.Count(qrba::kMsgSystemNotice), 0);
    EXPECT_EQ(sim.CountJournal("ws_open"), 0);
    EXPECT_GE(window.counters().connect_failures.load(), 3u) << host;
  }
}

TEST_F(PushWorker, ServerCloseRestartsAtOnceThenBacksOff) {
  // The server closes every connection right after the join.
  qrtest::SimProcess sim({"--scenario", qrtest::WriteScenario(dir_, {R"({"after_ms": 20, "close": true})"})});
  ASSERT_TRUE(sim.started());
  PushTestWindow window;
  window.Start();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.Count(qrba::kMsgSystemNotice) >= 2; }));
  // The second join followed the first close at once: the notice came again.
  std::this_thread::sleep_for(3500ms);
  const int auths = sim.CountJournal(R"("Rid":123)");
  // Immediate, then 1 s, then 2 s: a hot loop would have joined hundreds of times.
  EXPECT_GE(auths, 3);
  EXPECT_LE(auths, 5);
}

TEST_F(PushWorker, RestartWhileJoinedStopsTheOldClientAndJoinsAgain) {
  qrtest::SimProcess sim;
  ASSERT_TRUE(sim.started());
  PushTestWindow window;
  window.Start();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return qrba::PushConnected().load(); }));
  EXPECT_FALSE(window.Restart());  // the old client stopped: not connected until the new join
  EXPECT_EQ(window.Count(qrba::kMsgRestartPush), 0);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return sim.CountJournal(R"("Rid":123)") == 2; }));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.Count(qrba::kMsgSystemNotice) == 2; }));
  EXPECT_TRUE(qrtest::WaitUntil([&] { return sim.CountJournal("ws_close") >= 1; }));
}

TEST_F(PushWorker, GarbageFromTheServerReconnects) {
  qrtest::SimProcess sim({"--scenario-once", "--scenario",
                          qrtest::WriteScenario(dir_, {
                              R"({"after_ms": 20, "raw_hex": "7f000000001000010000000500000001"})",
                          })});
  ASSERT_TRUE(sim.started());
  PushTestWindow window;
  window.Start();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.Count(qrba::kMsgSystemNotice) == 2; }));
  EXPECT_EQ(sim.CountJournal(R"("Rid":123)"), 2);
  EXPECT_GE(window.Count(qrba::kMsgRestartPush), 1);
  EXPECT_EQ(window.counters().broken_headers.load(), 1u);
}

TEST_F(PushWorker, FloodArrivesInOrderAndWaitsAtTheGate) {
  qrtest::SimProcess sim({"--scenario-once", "--scenario",
                          qrtest::WriteScenario(dir_, {
                              R"({"after_ms": 0, "repeat": 2000, "rate": 0, "body": {"code":"100001","msg":"m{n}"}})",
                          })});
  ASSERT_TRUE(sim.started());
  std::atomic<bool> gate_open{false};
  std::atomic<int> waits{0};
  PushTestWindow window([&](const std::function<bool()>& stopped) {
    ++waits;
    while (!gate_open && !stopped()) std::this_thread::sleep_for(1ms);
    return !stopped();
  });
  window.Start();
  // While the gate is closed nothing is handed over; the server keeps the excess.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return waits.load() == 1; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(window.Bodies().empty());
  gate_open = true;
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.Bodies().size() == 2001; }, 60s));
  const auto bodies = window.Bodies();
  for (int n = 0; n < 2000; ++n) {
    ASSERT_EQ(bodies[static_cast<size_t>(n) + 1], R"({"code":"100001","msg":"m)" + std::to_string(n) + R"("})");
  }
}

// A connection whose server stops answering is dropped by its deadline and restarted the
// usual way; one that keeps answering heartbeats is never dropped, however quiet the room.
TEST_F(PushWorker, ServerThatStopsAnsweringIsDroppedAndRejoined) {
  qrba::PushDeadlines deadlines;
  deadlines.auth_reply = 1500ms;
  deadlines.silence = 1500ms;
  deadlines.check_every = 100ms;
  // A header announcing a believable 1 MiB body, then two bytes of it and no more.
  const std::string announced = R"({"after_ms": 20, "raw_hex": "00100010001000010000000500000001 7b22"})";
  const struct {
    const char* what;
    std::vector<std::string> sim_args;
    bool joins;                 // the first connection joins
    bool heartbeats;            // the test keeps sending heartbeats
    std::atomic<uint64_t> qrba::PushCounters::*counter;
  } cases[] = {
      {"auth never answered", {"--push-fault", "no-auth-reply"}, false, false, &qrba::PushCounters::auth_timeouts},
      {"silent after the join", {"--push-fault", "no-heartbeat-reply"}, true, true,
       &qrba::PushCounters::silent_connections},
      {"body announced, never completed",
       {"--scenario-once", "--scenario", qrtest::WriteScenario(dir_, {announced})}, true, true,
       &qrba::PushCounters::silent_connections},
  };
  for (const auto& c : cases) {
    qrtest::SimProcess sim(c.sim_args);
    ASSERT_TRUE(sim.started()) << c.what;
    PushTestWindow window;
    window.SetDeadlines(deadlines);
    window.Start();
    std::atomic<bool> beating{c.heartbeats};
    std::thread heart([&] {
      while (beating) {
        window.HeartbeatTick();
        std::this_thread::sleep_for(300ms);
      }
    });
    const bool restarted = qrtest::WaitUntil([&] {
      return sim.CountJournal("\"auth\"") >= 2 && window.Count(qrba::kMsgRestartPush) >= 1;
    }, 15s);
    beating = false;
    heart.join();
    ASSERT_TRUE(restarted) << c.what;
    EXPECT_GE((window.counters().*c.counter).load(), 1u) << c.what;
    EXPECT_GE(sim.CountJournal("ws_close"), 1) << c.what;
    if (c.joins) {
      // Joined again after the drop: the notice came once per join.
      EXPECT_TRUE(qrtest::WaitUntil([&] { return window.Count(qrba::kMsgSystemNotice) >= 2; })) << c.what;
    } else {
      EXPECT_EQ(window.Count(qrba::kMsgSystemNotice), 0) << c.what;
      EXPECT_FALSE(qrba::PushConnected()) << c.what;
    }
  }

  // Heartbeats answered: a room without a single chat body stays on one connection.
  qrtest::SimProcess sim;
  ASSERT_TRUE(sim.started());
  PushTestWindow window;
  window.SetDeadlines(deadlines);
  window.Start();
  ASSERT_TRUE(qrtest::WaitUntil([] { return qrba::PushConnected().load(); }));
  for (int i = 0; i < 12; ++i) {
    window.HeartbeatTick();
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_EQ(sim.CountJournal("ws_open"), 1);
  EXPECT_EQ(sim.CountJournal("ws_close"), 0);
  EXPECT_EQ(window.counters().silent_connections.load(), 0u);
  EXPECT_TRUE(qrba::PushConnected());
}

}  // namespace
