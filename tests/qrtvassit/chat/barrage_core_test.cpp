// The barrage core headless, against the real platform-sim: a scenario of chat, gifts,
// beans and notices end to end, and the core's life cycle (restarts, shutdown).
#include "qrtvassit/chat/barrage_core.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "common/win/profile.h"
#include "common/win/text.h"
#include "qrtvassit/chat/chat_sender.h"
#include "common/win/tick.h"
#include "qrtvassit/chat/gift_thanks.h"
#include "qrtvassit/chat/markup_text.h"
#include "qrtvassit/push/barrage_messages.h"
#include "qrtvassit/push/barrage_thread.h"
#include "qrtvassit/shell/barrage_log.h"
#include "qrtvassit/shell/run_mode.h"
#include "qrtvassit/shell/settings_store.h"
#include "support/test_env.h"
#include "tests/qrtvassit/chat/core_window.h"
#include "tools/platform-sim/sim_harness.h"
#include "tools/platform-sim/sim_process.h"

using namespace qr;

namespace {

using namespace std::chrono_literals;

std::vector<std::u16string> Plain(const std::vector<std::u16string>& lines) {
  std::vector<std::u16string> plain;
  for (const auto& line : lines) plain.push_back(chat::MarkupPlainText(line));
  return plain;
}

std::vector<std::u16string> Drain(chat::LineQueue& queue, bool gifts) {
  std::vector<std::u16string> texts;
  while (auto entry = queue.Front()) {
    texts.push_back(gifts ? entry->record.gift_text : entry->record.chat_text);
    queue.PopFront(entry->sequence);
  }
  return texts;
}

class BarrageCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* argv[] = {"QuorinBarrageTool", "123"};  // embedded mode, room 123
    qrba::RecordStartup(2, argv);
    qrba::InitSettingsFile(home_ / "QuorinTool", qrba::kSettingsFileName);
    Set(qrba::key::kIsThink, "1");
    Set(qrba::key::kFrontSize, "12");
  }

  static void Set(const char* key, const char* value) {
    ASSERT_TRUE(win::WriteProfileString(qrba::SettingsFile(), qrba::kSettingsSection, key, value));
  }

  chat::BarrageCore::Options EmbeddedOptions() {
    chat::BarrageCore::Options options;
    options.mode = chat::RunMode::kEmbedded;
    options.ledger_path = home_ / "BarrageThink.data";
    return options;
  }

  std::string Scenario(const std::vector<std::string>& lines) { return qrtest::WriteScenario(dir_, lines); }

  qrtest::ScopedHome home_;
  qrtest::TempDir dir_;
};

TEST_F(BarrageCoreTest, ScenarioEndToEndReachesViewGiftPaneThanksAndBroadcasterQueues) {
  // The last body is a packet whose body is no JSON ("nojson").
  qrtest::SimProcess sim({"--scenario-once", "--scenario", Scenario({
      R"({"after_ms": 20, "body": {"code":"100001","speak":{"user":{"name":"观众甲","uid":"7","level":"3"},"barrage":{"msg":"a<b[f:0]"}}}})",
      R"({"after_ms": 5, "body": {"code":"300001","gift":{"user":{"name":"A"},"extend":{"is_fg":"1"},"gift":{"send_count":"3","name":"花"}}}})",
      R"({"after_ms": 5, "body": {"code":"300001","gift":{"user":{"name":"A"},"gift":{"send_count":"2","name":"花"}}}})",
      R"({"after_ms": 5, "body": {"code":"300005","beans":{"user":{"name":"C"},"bean":{"count":"5"}}}})",
      R"({"after_ms": 5, "body": {"code":"900001","system":{"user":{"name":"X"},"system":{"type":"102"}}}})",
      R"({"after_ms": 5, "body": {"code":"400001","join":{"user":{"name":"D"}}}})",
      R"({"after_ms": 5, "body": {"code":"500001","guard":{"user":{"name":"E"},"anchor":{"name":"主播小Q"}}}})",
      R"({"after_ms": 5, "raw_hex": "00000016001000010000000500000001 6e6f6a736f6e"})",
  })});
  ASSERT_TRUE(sim.started());
  chattest::CoreWindow window(EmbeddedOptions());

  const std::vector<std::u16string> expected = {
      u"系统消息:成功连接直播间",
      u"观众甲[Lv3级]a<b[微笑]",
      u"[房管]A送给主播3个花",
      u"A送给主播2个花",
      u"C送给主播5个仙豆",
      u"动态：X已被禁言",
      u"欢迎D进入直播间",
      u"系统提示：E为主播小Q开通守护骑士",
  };
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.view().View().size() == expected.size(); }))
      << window.view().View().size();
  EXPECT_EQ(Plain(window.view().View()), expected);
  EXPECT_EQ(Plain(window.view().GiftItems()),
            (std::vector<std::u16string>{u"这里显示你收到的礼物", u"A 送给主播 花x5", u"C 送给主播 仙豆x10"}));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.core().counters().unparsable_bodies == 1; }));

  // Thanks went out through the platform: A's five flowers, in one or two messages.
  int thanked = 0;
  ASSERT_TRUE(qrtest::WaitUntil([&] {
    thanked = 0;
    for (const auto& request : qrtest::JournalRequests(sim.journal_path(), "/chatnew/msg")) {
      std::smatch m;
      const std::string text = qrtest::PairValue(request["form"], "data");
      if (std::regex_match(text, m, std::regex("感謝A送的花x([0-9]+)"))) thanked += std::stoi(m[1]);
      else ADD_FAILURE() << text;
    }
    return thanked >= 5;
  }));
  EXPECT_EQ(thanked, 5);

  // The broadcaster's copies are plain text.
  EXPECT_EQ(Drain(window.core().chat_queue(), false),
            (std::vector<std::u16string>{u"系统消息:成功连接直播间", u"[Lv3级]观众甲:a<b[微笑]",
                                         u"[房管]A:送给主播3个花", u"A:送给主播2个花", u"C:送给主播5个仙豆"}));
  EXPECT_EQ(Drain(window.core().gift_queue(), true),
            (std::vector<std::u16string>{u"A送给主播花x3", u"A送给主播花x5", u"C送给主播仙豆x10"}));
  EXPECT_TRUE(qrba::PushConnected());
}

TEST_F(BarrageCoreTest, MessagesOfTheWindowItselfAreNotTheCoresAndCallsOffTheWindowThreadAreRefused) {
  qrtest::SimProcess sim;
  ASSERT_TRUE(sim.started());
  chattest::CoreWindow window(EmbeddedOptions());
  ASSERT_TRUE(qrtest::WaitUntil([] { return qrba::PushConnected().load(); }));
  std::optional<win::LRESULT> tray, other_timer, heartbeat;
  window.OnWindowThread([&] {
    tray = window.core().HandleMessage(qrba::kMsgTrayIcon, 0, 0);
    other_timer = window.core().HandleMessage(win::WM_TIMER, qrba::kTimerTopmost, 0);
    heartbeat = window.core().HandleMessage(win::WM_TIMER, qrba::kTimerHeartbeat, 0);
  });
  EXPECT_FALSE(tray.has_value());
  EXPECT_FALSE(other_timer.has_value());
  EXPECT_EQ(heartbeat, 0);
  EXPECT_TRUE(qrtest::WaitUntil([&] { return sim.CountJournal("heartbeat") == 1; }));

  // From the test thread: reported and ignored, no second connection.
  window.core().StartPushWorker();
  EXPECT_FALSE(window.core().HandleMessage(qrba::kMsgRestartPush, 0, 0).value_or(1));
  std::this_thread::sleep_for(300ms);  // nothing must happen; give it the chance
  EXPECT_EQ(sim.CountJournal("ws_open"), 1);
}

// A replaced worker's 1324 or 4029 can still be on its way when the window has started a
// new worker: wParam names the sender, and only the current worker is heard.
TEST_F(BarrageCoreTest, BodiesAndRestartRequestsOfAReplacedWorkerAreIgnored) {
  qrtest::SimProcess sim;
  ASSERT_TRUE(sim.started());
  chattest::CoreWindow window(EmbeddedOptions());
  ASSERT_TRUE(qrtest::WaitUntil([] { return qrba::PushConnected().load(); }));
  const std::string stale = R"({"code":"100001","speak":{"user":{"name":"U","uid":"7"},"barrage":{"msg":"stale"}}})";
  const std::string fresh = R"({"code":"100001","speak":{"user":{"name":"U","uid":"7"},"barrage":{"msg":"fresh"}}})";
  constexpr win::WPARAM kReplacedSerial = 999;
  window.OnWindowThread([&] {
    window.core().HandleMessage(qrba::kMsgPushBody, kReplacedSerial, reinterpret_cast<win::LPARAM>(stale.c_str()));
    window.core().HandleMessage(qrba::kMsgRestartPush, kReplacedSerial, 0);
    window.core().HandleMessage(qrba::kMsgPushBody, 0, reinterpret_cast<win::LPARAM>(fresh.c_str()));
  });
  ASSERT_TRUE(qrtest::WaitUntil([&] {
    const auto plain = Plain(window.view().View());
    return !plain.empty() && plain.back() == u"Ufresh";
  }));
  const auto plain = Plain(window.view().View());
  EXPECT_EQ(std::count(plain.begin(), plain.end(), u"Ustale"), 0);
  std::this_thread::sleep_for(300ms);  // a restart would open a second connection by now
  EXPECT_EQ(sim.CountJournal("ws_open"), 1);
  EXPECT_EQ(sim.CountJournal("ws_close"), 0);
}

// The window thread may be busy for long stretches (painting, a modal loop that serves
// nothing): chat must not wait for it. The push worker hands its bodies straight to the
// dispatcher, so every body is dispatched, in order, while the window thread handles
// no message at all.
TEST_F(BarrageCoreTest, BodiesAreDispatchedInOrderWhileTheWindowThreadIsBusy) {
  constexpr size_t kBodies = 2000;
  qrtest::SimProcess sim({"--scenario-once", "--scenario", Scenario({
      R"({"after_ms": 0, "repeat": )" + std::to_string(kBodies) +
      R"(, "rate": 0, "body": {"code":"100001","speak":{"user":{"name":"U","uid":"7"},"barrage":{"msg":"m{n}"}}}})",
  })});
  ASSERT_TRUE(sim.started());
  chattest::CoreWindow window(EmbeddedOptions());
  // After this the worker sends the window nothing until a restart.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.heartbeat_started(); }));
  bool all_dispatched = false;
  window.OnWindowThread([&] {
    // The joined notice and every body reach the queue for the broadcaster program.
    all_dispatched = qrtest::WaitUntil([&] { return window.core().chat_queue().Size() >= kBodies + 1; }, 60s);
  });
  ASSERT_TRUE(all_dispatched) << window.core().chat_queue().Size();
  std::vector<std::u16string> bodies;
  for (const auto& text : Drain(window.core().chat_queue(), false)) {
    if (text.find(u"系统消息") == std::u16string::npos) bodies.push_back(text);
  }
  ASSERT_EQ(bodies.size(), kBodies);
  for (size_t n = 0; n < kBodies; ++n) {
    const std::u16string suffix = u":m" + win::Utf8ToUtf16(std::to_string(n));
    ASSERT_TRUE(bodies[n].ends_with(suffix)) << n << ": " << win::Utf16ToUtf8(bodies[n]);
  }
}

TEST_F(BarrageCoreTest, StartingAWorkerTwiceInARowLeavesOneLiveConnection) {
  qrtest::SimProcess sim;
  ASSERT_TRUE(sim.started());
  chattest::CoreWindow window(EmbeddedOptions());
  ASSERT_TRUE(qrtest::WaitUntil([] { return qrba::PushConnected().load(); }));
  // Message 3030 with lParam 1, twice.
  window.OnWindowThread([&] {
    window.core().StartPushWorker();
    window.core().StartPushWorker();
  });
  const auto live = [&] { return sim.CountJournal("ws_open") - sim.CountJournal("ws_close"); };
  ASSERT_TRUE(qrtest::WaitUntil([&] {
    return qrba::PushConnected().load() && sim.CountJournal("ws_close") >= 1 && live() == 1;
  }));
  std::this_thread::sleep_for(500ms);  // a second connection would open within this
  EXPECT_EQ(live(), 1);
  EXPECT_TRUE(qrba::PushConnected());
  // Each join's notice, and nothing twice from a replaced worker.
  const auto plain = Plain(window.view().View());
  EXPECT_EQ(std::count(plain.begin(), plain.end(), u"系统消息:成功连接直播间"), sim.CountJournal("\"auth\""));
}

TEST_F(BarrageCoreTest, RestartWakesAWorkerWaitingAtTheGateAndDropsWhatItHeld) {
  qrtest::SimProcess sim({"--scenario-once", "--scenario", Scenario({
      R"({"after_ms": 0, "repeat": 5000, "rate": 0, "body": {"code":"100001","speak":{"user":{"name":"U","uid":"7"},"barrage":{"msg":"m{n}"}}}})",
  })});
  ASSERT_TRUE(sim.started());
  auto options = EmbeddedOptions();
  options.body_high_water = 10;
  chattest::CoreWindow window(options);
  {
    // The dispatcher stalls on its lock, its queue fills, the push worker waits at the gate.
    std::unique_lock<std::mutex> stalled(window.core().context().dispatcher_lock);
    ASSERT_TRUE(qrtest::WaitUntil([&] { return window.core().counters().gate_waits > 0; }));
    window.OnWindowThread([&] { window.core().RestartPushWorker(); });
    // Woken at the gate, the old worker leaves its event loop and its connection closes,
    // while the dispatcher is still stalled.
    EXPECT_TRUE(qrtest::WaitUntil([&] { return sim.CountJournal("ws_close") >= 1; }));
  }
  ASSERT_TRUE(qrtest::WaitUntil([&] { return sim.CountJournal("\"auth\"") == 2 && qrba::PushConnected().load(); }));
  std::this_thread::sleep_for(300ms);  // anything still coming from the old worker would show now
  std::vector<std::u16string> bodies;
  for (const auto& line : Plain(window.view().Shown())) {
    if (line.rfind(u"Um", 0) == 0) bodies.push_back(line);
  }
  // What was queued before the restart is shown, in order; what the worker held is not.
  ASSERT_FALSE(bodies.empty());
  EXPECT_LE(bodies.size(), 12u);
  for (size_t n = 0; n < bodies.size(); ++n) {
    EXPECT_EQ(bodies[n], u"Um" + win::Utf8ToUtf16(std::to_string(n)));
  }
}

TEST_F(BarrageCoreTest, ShutdownDuringAFloodReturnsWithinItsBound) {
  qrtest::SimProcess sim({"--scenario-once", "--scenario", Scenario({
      R"({"after_ms": 0, "repeat": 200000, "rate": 0, "body": {"code":"100001","speak":{"user":{"name":"U","uid":"7"},"barrage":{"msg":"m{n}"}}}})",
  })});
  ASSERT_TRUE(sim.started());
  chattest::CoreWindow window(EmbeddedOptions());
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.view().ShownCount() > 2000; }, 60s));
  const auto bound = 500ms;
  const auto took = window.Shutdown(bound);
  EXPECT_LE(took, bound + 2500ms);
  const size_t shown = window.view().ShownCount();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(window.view().ShownCount(), shown);  // nothing reaches the view any more
  EXPECT_FALSE(qrba::PushConnected());
}

TEST_F(BarrageCoreTest, ClosingDispatchesTheBodiesAlreadyReceived) {
  constexpr int kBodies = 2000;
  qrtest::TempDir logs;
  ASSERT_TRUE(qrba::OpenBarrageLog(logs / "chat.log"));
  qrtest::SimProcess sim({"--scenario-once", "--scenario", Scenario({
      R"({"after_ms": 0, "repeat": )" + std::to_string(kBodies) +
      R"(, "rate": 0, "body": {"code":"100001","speak":{"user":{"name":"U","uid":"7"},"barrage":{"msg":"m{n}"}}}})",
  })});
  ASSERT_TRUE(sim.started());
  chattest::CoreWindow window(EmbeddedOptions());
  {
    // The dispatcher stalls on its lock (a slow view) while every body arrives.
    std::unique_lock<std::mutex> stalled(window.core().context().dispatcher_lock);
    ASSERT_TRUE(qrtest::WaitUntil([&] { return window.core().PeakPendingBodies() >= kBodies - 1u; }, 30s))
        << window.core().PeakPendingBodies();
  }
  window.Shutdown(10s);
  qrba::CloseBarrageLog();
  const std::string log = qrtest::ReadFileText(logs / "chat.log");
  EXPECT_NE(log.find(">m" + std::to_string(kBodies - 1) + "</font1>"), std::string::npos);
  EXPECT_EQ(window.core().counters().bodies_dropped_at_close, 0u);
}

TEST_F(BarrageCoreTest, AThanksWorkerWaitingForTheDispatcherLockSendsNothingAfterShutdown) {
  qrtest::SimProcess sim;
  ASSERT_TRUE(sim.started());
  chattest::CoreWindow window(EmbeddedOptions());
  const auto thanks_sent = [&] { return qrtest::JournalRequests(sim.journal_path(), "/chatnew/msg").size(); };
  std::unique_lock<std::mutex> busy(window.core().context().dispatcher_lock);
  // A gift flood keeps the dispatcher lock; a pending row; the worker (polling every
  // 100 ms) comes to wait for the lock meanwhile.
  ASSERT_TRUE(window.core().context().ledger.RecordGift("A", "花", 3));
  std::this_thread::sleep_for(300ms);
  auto shutdown = std::async(std::launch::async, [&] { window.Shutdown(3s); });
  // The lock frees only once the close has waited longer than it waits for the thanks.
  std::this_thread::sleep_for(400ms);
  busy.unlock();
  shutdown.get();
  const size_t after_close = thanks_sent();
  EXPECT_FALSE(qrtest::WaitUntil([&] { return thanks_sent() > after_close; }, 1500ms));
  EXPECT_EQ(thanks_sent(), 0u);
}

TEST_F(BarrageCoreTest, TheStreamersLinesGoOutOneAtATimeInOrderAndNoneAfterShutdown) {
  constexpr int kTyped = 40;
  qrtest::WriteFileText(dir_ / "answers.json", R"({"/chatnew/msg": {"body":{"code":200},"delay_ms":300}})");
  qrtest::SimProcess sim({"--answers", dir_ / "answers.json"});
  ASSERT_TRUE(sim.started());
  chattest::CoreWindow window(EmbeddedOptions());
  ASSERT_TRUE(qrtest::WaitUntil([&] { return qrba::PushConnected().load(); }));
  int accepted = 0;
  window.OnWindowThread([&] {
    for (int n = 0; n < kTyped; ++n) accepted += window.core().SendChatLine("line" + std::to_string(n));
  });
  // Bounded: the queue's capacity, plus the line the worker may have taken already.
  EXPECT_GE(accepted, static_cast<int>(chat::ChatSender::kMaxQueued));
  EXPECT_LE(accepted, static_cast<int>(chat::ChatSender::kMaxQueued) + 1);
  const auto sent = [&] { return qrtest::JournalRequests(sim.journal_path(), "/chatnew/msg"); };
  ASSERT_TRUE(qrtest::WaitUntil([&] { return sent().size() >= 3; }));
  window.Shutdown(500ms);
  const auto after_close = sent();
  EXPECT_FALSE(qrtest::WaitUntil([&] { return sent().size() > after_close.size(); }, 1500ms));
  // In the order typed, each only after the previous answer (300 ms) came back.
  for (size_t n = 0; n < after_close.size(); ++n) {
    EXPECT_EQ(qrtest::PairValue(after_close[n]["form"], "data"), "line" + std::to_string(n));
    if (n > 0) {
      EXPECT_GE(after_close[n]["t_ms"].asInt64() - after_close[n - 1]["t_ms"].asInt64(), 290) << n;
    }
  }
  EXPECT_EQ(window.core().counters().own_lines_dropped + after_close.size(), static_cast<uint64_t>(kTyped));
}

// The 180 s rule for pending thanks counts from the last moment the assistant ran: the
// running core keeps "EXitTime" fresh, so a restart after a kill (no close sequence)
// within seconds keeps the rows.
TEST_F(BarrageCoreTest, RunningCoreKeepsExitTimeFreshSoARestartAfterAKillKeepsPendingThanks) {
  // Thanks are refused, so the pending row stays for the restart to find.
  qrtest::WriteFileText(dir_ / "refuse.json", R"({"/chatnew/msg": {"body": {"code": 403}}})");
  qrtest::SimProcess sim({"--answers", dir_ / "refuse.json"});
  ASSERT_TRUE(sim.started());
  const auto exit_time = [] {
    return win::ReadProfileInt(qrba::SettingsFile(), qrba::kSettingsSection, qrba::key::kExitTime, 0);
  };
  const auto fresh = [&] { return win::GetTickCount32() - exit_time() < 2000u; };
  Set(qrba::key::kExitTime, std::to_string(win::GetTickCount32() - 600 * 1000u).c_str());
  auto options = EmbeddedOptions();
  options.alive_tick_period = 200ms;
  chattest::CoreWindow window(options);
  ASSERT_TRUE(window.core().context().ledger.RecordGift("A", "花", 3));
  EXPECT_TRUE(qrtest::WaitUntil(fresh));  // stored at start
  // The last run's closing tick, long ago, is replaced by the next tick of the timer.
  Set(qrba::key::kExitTime, std::to_string(win::GetTickCount32() - 600 * 1000u).c_str());
  ASSERT_TRUE(qrtest::WaitUntil(fresh));

  // A restart while this run is still "alive" (as after a kill): the rows stay.
  chat::ChatContext restarted(chat::RunMode::kEmbedded);
  chat::InitGiftThanks(restarted, options.ledger_path);
  std::string pending;
  ASSERT_TRUE(restarted.ledger.LookupPendingCount("A", "花", pending));
  EXPECT_EQ(pending, "3");
}

// A ledger file that is no database: chat goes on, the counters say so, and the file is
// left exactly as it was.
TEST_F(BarrageCoreTest, CorruptLedgerIsCountedAndLeftAlone) {
  qrtest::SimProcess sim({"--scenario-once", "--scenario", Scenario({
      R"({"after_ms": 20, "body": {"code":"300001","gift":{"user":{"name":"A"},"gift":{"send_count":"3","name":"花"}}}})",
  })});
  ASSERT_TRUE(sim.started());
  const auto options = EmbeddedOptions();
  std::string garbage(8192, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 7) & 0xff);
  qrtest::WriteFileText(options.ledger_path, garbage);
  {
    chattest::CoreWindow window(options);
    ASSERT_TRUE(qrtest::WaitUntil([&] { return window.view().View().size() == 2; }));
    EXPECT_EQ(window.core().counters().ledger_open_failures, 1u);
    window.Shutdown(500ms);
  }
  EXPECT_EQ(qrtest::ReadFileText(options.ledger_path), garbage);
  EXPECT_EQ(sim.CountJournal("/chatnew/msg"), 0);
}

}  // namespace
