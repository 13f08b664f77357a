// Fault runs: the real assistant (embedded mode) against a platform-sim that misbehaves —
// a push stream cut mid-packet, garbage, absurd lengths, a server gone silent, refused
// connections, error pages, unreadable answers and answers past the time-outs from the web
// API, a read-only settings file, a corrupt gift ledger, a kill while gifts are being
// recorded. Every run ends with the assistant running, reconnected once the network is
// back, answering its window messages, its settings file intact and no gift recorded
// before a kill lost or doubled.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "common/win/folders.h"
#include "common/win/tick.h"
#include "tests/qrtvassit/windows/assistant_harness.h"
#include "tools/platform-sim/sim_process.h"

using namespace qr;

namespace {

using namespace std::chrono_literals;
using qrtest::AssistantProcess;

constexpr uint32_t kShowOrHide = 3030;
// The bound for a start, a join or a line after a join. The sanitizer build on a machine
// loaded by parallel builds and tests has needed more than 20 s for the window to show
// and for a join; a passing run never waits this long.
constexpr auto kSlowStart = 60s;
constexpr char kRoom[] = "123";

int CountEvents(const qrtest::SimProcess& sim, const std::string& event) {
  int n = 0;
  for (const Json::Value& entry : qrtest::ReadJournal(sim.journal_path())) {
    n += entry.isObject() && entry["event"].asString() == event;
  }
  return n;
}

std::string LedgerPath() { return win::RoamingAppDataFolder() + "/QuorinTool/BarrageThink.data"; }

// sender -> count of every row, and how many rows each sender has (to see doubles).
struct LedgerRows {
  std::map<std::string, int64_t> count;
  std::map<std::string, int> rows;
};

LedgerRows ReadLedger() {
  LedgerRows out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(LedgerPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, "select UserName, GiftNum from giftlist",
        [](void* user, int, char** values, char**) {
          auto& rows = *static_cast<LedgerRows*>(user);
          const std::string name = values[0] ? values[0] : "";
          rows.count[name] += values[1] ? std::stoll(values[1]) : 0;
          ++rows.rows[name];
          return 0;
        },
        &out, nullptr);
  }
  sqlite3_close(db);
  return out;
}

class AssistantFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrtest::WriteSetting(false, "IsThink", "1");
    qrtest::WriteSetting(false, "FrontSize", "12");
  }

  // The day's chat log of the run (empty until it exists).
  static std::string ChatLog(const AssistantProcess& app) {
    std::error_code ec;
    const std::string folder = app.folder() + "/BarrageLog";
    if (!std::filesystem::exists(folder, ec)) return {};
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      return qrtest::ReadFileText(entry.path().string());
    }
    return {};
  }

  static bool LogHas(const AssistantProcess& app, const std::string& text,
                     std::chrono::milliseconds limit = kSlowStart) {
    return qrtest::WaitUntil([&] { return ChatLog(app).find(text) != std::string::npos; }, limit);
  }

  // Still running, its window thread answering: the broadcaster's hide and show arrive.
  // (Showing again also restarts the push worker: call this last.)
  static void ExpectAliveAndResponsive(AssistantProcess& app, win::HWND barrage, const std::string& what) {
    ASSERT_TRUE(app.Running()) << what;
    ASSERT_TRUE(win::PostMessage(barrage, kShowOrHide, 0, 0)) << what;
    EXPECT_TRUE(qrtest::WaitUntil([&] { return !win::IsWindowVisible(barrage); })) << what;
    ASSERT_TRUE(win::PostMessage(barrage, kShowOrHide, 0, 1)) << what;
    EXPECT_TRUE(qrtest::WaitUntil([&] { return win::IsWindowVisible(barrage); })) << what;
    qrtest::Screenshot(qrtest::WindowRect(barrage), "fault_" + what);
    EXPECT_TRUE(app.Running()) << what;
  }

  // The settings file still reads as the assistant's: its section and keys.
  static void ExpectSettingsIntact(const std::string& what) {
    EXPECT_EQ(qrtest::SettingValue(false, "roomid"), "666") << what;
    EXPECT_EQ(qrtest::SettingValue(false, "IsThink"), "1") << what;
    EXPECT_EQ(qrtest::SettingValue(false, "FrontSize"), "12") << what;
  }

  qrtest::ScopedHome home_;
  qrtest::TempDir files_;
};

std::string Speak(const std::string& text) {
  return R"({"code":"100001","speak":{"user":{"name":"甲","uid":"7","level":"3"},"barrage":{"msg":")" + text +
         R"("}}})";
}

// The push stream breaks in one way; the assistant drops the connection, joins again and
// shows what comes after.
TEST_F(AssistantFaultTest, BrokenPushStreamsReconnect) {
  const struct {
    const char* what;
    std::vector<std::string> steps;  // after a line "before"
  } cases[] = {
      // A header announcing 100 bytes, ten of them, then the connection closes.
      {"cut_mid_packet", {R"({"after_ms": 50, "raw_hex": "00000074001000010000000500000001 7b22636f6465223a2231"})",
                          R"({"after_ms": 50, "close": true})"}},
      {"garbage", {R"({"after_ms": 50, "raw_hex": "deadbeef0badf00d 48454c4c4f20574f524c44 ffffffff"})"}},
      // A length of 2 GiB.
      {"absurd_length", {R"({"after_ms": 50, "raw_hex": "7fffffff001000010000000500000001 7b7d"})"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> steps = {R"({"after_ms": 50, "body": )" + Speak(std::string("before_") + c.what) + "}"};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    qrtest::SimProcess sim({"--scenario-once", "--scenario", qrtest::WriteScenario(files_, steps)});
    ASSERT_TRUE(sim.started()) << c.what;
    AssistantProcess app({kRoom});
    const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow", kSlowStart);
    ASSERT_NE(barrage, 0u) << c.what;
    // (A failure shows what the simulator saw.)
    EXPECT_TRUE(LogHas(app, std::string("before_") + c.what))
        << c.what << "\n" << qrtest::ReadFileText(sim.journal_path());
    // Joined again on a fresh connection, which stays.
    ASSERT_TRUE(qrtest::WaitUntil([&] { return CountEvents(sim, "auth") >= 2; }, kSlowStart))
        << c.what << "\n" << qrtest::ReadFileText(sim.journal_path());
    EXPECT_TRUE(qrtest::WaitUntil([&] {
      return CountEvents(sim, "ws_open") - CountEvents(sim, "ws_close") == 1;
    }, kSlowStart)) << c.what;
    ExpectAliveAndResponsive(app, barrage, c.what);
    ExpectSettingsIntact(c.what);
  }
}

// A server that accepts and then says nothing (no authentication reply; no heartbeat
// reply after a join) is dropped by the push deadlines and tried again, for as long as it
// stays silent. (The deadlines are shortened for the run.)
TEST_F(AssistantFaultTest, SilentPushServerIsDroppedAndTriedAgain) {
  qrtest::ScopedEnv deadlines("QRBA_PUSH_DEADLINES_MS", "2000,2000");
  for (const char* fault : {"no-auth-reply", "no-heartbeat-reply"}) {
    qrtest::SimProcess sim({"--push-fault", fault});
    ASSERT_TRUE(sim.started()) << fault;
    AssistantProcess app({kRoom});
    const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow", kSlowStart);
    ASSERT_NE(barrage, 0u) << fault;
    EXPECT_TRUE(qrtest::WaitUntil([&] { return CountEvents(sim, "ws_close") >= 2 && CountEvents(sim, "auth") >= 3; },
                                  30s)) << fault;
    ExpectAliveAndResponsive(app, barrage, fault);
  }
}

// The platform misbehaves and then goes away: thanks answered with an error page keep
// their rows; refused handshakes, refused connections and unreadable push configurations
// are retried calmly; when the platform is back the assistant joins by itself and the
// pending thanks go out once.
TEST_F(AssistantFaultTest, PlatformFaultsThenTheNetworkComesBack) {
  const std::string gifts = qrtest::WriteScenario(files_, {
      R"({"after_ms": 50, "body": {"code":"300001","gift":{"user":{"name":"丙"},"gift":{"send_count":"2","name":"花"}}}})",
      R"({"after_ms": 50, "body": {"code":"300001","gift":{"user":{"name":"丙"},"gift":{"send_count":"3","name":"花"}}}})",
  });
  qrtest::WriteFileText(files_ / "errors.json", R"({
    "/chatnew/msg": {"http_status": 500, "raw": "<html><body>Internal Server Error</body></html>"},
    "/channels/channelDetail": {"raw": "<html>maintenance</html>", "content_type": "text/html"}
  })");
  qrtest::WriteFileText(files_ / "unreadable.json", R"({
    "/ajax/goimConf": [{"http_status": 502, "raw": "<html>bad gateway</html>"}],
    "/channels/channelDetail": {"raw": "{\"status\":1,\"data\":"},
    "/chatnew/msg": {"http_status": 503, "raw": "{\"code\":"}
  })");
  auto sim = std::make_unique<qrtest::SimProcess>(
      std::vector<std::string>{"--answers", files_ / "errors.json", "--scenario-once", "--scenario", gifts});
  ASSERT_TRUE(sim->started());
  const std::string http_port = std::to_string(sim->http_port());
  const std::string ws_port = std::to_string(sim->ws_port());
  const std::vector<std::string> same_ports = {"--http-port", http_port, "--ws-port", ws_port};
  const auto on_same_ports = [&](std::vector<std::string> args) {
    args.insert(args.end(), same_ports.begin(), same_ports.end());
    return args;
  };

  AssistantProcess app({kRoom});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow", kSlowStart);
  ASSERT_NE(barrage, 0u);
  ASSERT_TRUE(LogHas(app, "丙"));
  // Thanks answered 500: tried again, never settled.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return qrtest::JournalRequests(sim->journal_path(), "/chatnew/msg").size() >= 3; }));
  EXPECT_EQ(ReadLedger().count["丙"], 5);

  // Handshakes refused, then nothing listening at all, then unreadable configurations.
  sim.reset();
  sim = std::make_unique<qrtest::SimProcess>(
      on_same_ports({"--push-fault", "refuse", "--answers", files_ / "errors.json"}));
  ASSERT_TRUE(sim->started());
  EXPECT_TRUE(qrtest::WaitUntil([&] { return CountEvents(*sim, "ws_refused") >= 2; }, 20s));
  sim.reset();
  std::this_thread::sleep_for(3s);  // connections refused: nothing listens
  sim = std::make_unique<qrtest::SimProcess>(on_same_ports({"--answers", files_ / "unreadable.json"}));
  ASSERT_TRUE(sim->started());
  EXPECT_TRUE(qrtest::WaitUntil([&] { return qrtest::JournalRequests(sim->journal_path(), "/ajax/goimConf").size() >= 2; }, 40s));
  EXPECT_EQ(CountEvents(*sim, "ws_open"), 0);
  EXPECT_EQ(ReadLedger().count["丙"], 5);

  // Back: joined by itself, the thanks go out once and the row is settled.
  sim.reset();
  sim = std::make_unique<qrtest::SimProcess>(on_same_ports({}));
  ASSERT_TRUE(sim->started());
  ASSERT_TRUE(qrtest::WaitUntil([&] { return CountEvents(*sim, "auth") >= 1; }, 60s));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return ReadLedger().rows.empty(); }, 20s));
  const auto sent = qrtest::JournalRequests(sim->journal_path(), "/chatnew/msg");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(qrtest::PairValue(sent[0]["form"], "data"), "感謝丙送的花x5");
  ExpectAliveAndResponsive(app, barrage, "platform_back");
  ExpectSettingsIntact("platform_back");
}

// The web API answers only after the assistant has given up on each request (its request
// deadlines are shortened for the run; the answers come far later): first the thanks, then
// also the room and push configuration requests. Each request ends at its deadline and is
// tried again while the window keeps answering; a thank-you whose acceptance comes too
// late is not counted as sent. Once the answers come in time the assistant joins by itself
// and the pending thanks go out once.
TEST_F(AssistantFaultTest, WebApiAnswersPastTheDeadlinesThenInTime) {
  // Deadlines long enough for an answer in time on a loaded machine (an answer that comes
  // after the deadline is a failed send, and the thank-you would go out twice).
  qrtest::ScopedEnv deadlines("QRBA_HTTP_DEADLINES_MS", "10000,20000");
  const std::string gifts = qrtest::WriteScenario(files_, {
      R"({"after_ms": 50, "body": {"code":"300001","gift":{"user":{"name":"戊"},"gift":{"send_count":"2","name":"花"}}}})",
      R"({"after_ms": 50, "body": {"code":"300001","gift":{"user":{"name":"戊"},"gift":{"send_count":"3","name":"花"}}}})",
  });
  // Well past both deadlines; the thanks would be accepted, had the assistant waited.
  qrtest::WriteFileText(files_ / "slow_thanks.json", R"({
    "/chatnew/msg": {"delay_ms": 25000, "body": {"code": 200}}
  })");
  qrtest::WriteFileText(files_ / "all_slow.json", R"({
    "/chatnew/msg": {"delay_ms": 25000, "body": {"code": 200}},
    "/channels/channelDetail": {"delay_ms": 25000, "body": {"status": 1, "data": {"username": "主播小Q"}}},
    "/ajax/goimConf": {"delay_ms": 25000, "body": {"status": 1, "host": "ws://127.0.0.1:{ws_port}/sub"}}
  })");
  const auto requests = [](const qrtest::SimProcess& sim, const std::string& path) {
    return qrtest::JournalRequests(sim.journal_path(), path).size();
  };
  auto sim = std::make_unique<qrtest::SimProcess>(
      std::vector<std::string>{"--answers", files_ / "slow_thanks.json", "--scenario-once", "--scenario", gifts});
  ASSERT_TRUE(sim->started());
  const std::vector<std::string> same_ports = {"--http-port", std::to_string(sim->http_port()),
                                               "--ws-port", std::to_string(sim->ws_port())};

  AssistantProcess app({kRoom});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow", kSlowStart);
  ASSERT_NE(barrage, 0u);
  ASSERT_TRUE(LogHas(app, "戊"));
  // Each thank-you gives up at its deadline and is tried again; none is settled.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return requests(*sim, "/chatnew/msg") >= 2; }, 60s));
  EXPECT_EQ(ReadLedger().count["戊"], 5);
  ExpectAliveAndResponsive(app, barrage, "slow_thanks");

  // Everything slow: no push address ever arrives in time, so no join.
  sim.reset();
  std::vector<std::string> all_slow = {"--answers", files_ / "all_slow.json"};
  all_slow.insert(all_slow.end(), same_ports.begin(), same_ports.end());
  sim = std::make_unique<qrtest::SimProcess>(all_slow);
  ASSERT_TRUE(sim->started());
  ASSERT_TRUE(qrtest::WaitUntil([&] { return requests(*sim, "/ajax/goimConf") >= 2; }, 90s));
  ExpectAliveAndResponsive(app, barrage, "all_slow");
  EXPECT_TRUE(qrtest::WaitUntil([&] { return requests(*sim, "/ajax/goimConf") >= 3; }, 60s));
  EXPECT_EQ(CountEvents(*sim, "ws_open"), 0);
  EXPECT_EQ(ReadLedger().count["戊"], 5);

  // Answers in time again: joined by itself, the thanks go out once and the row is settled.
  sim.reset();
  sim = std::make_unique<qrtest::SimProcess>(same_ports);
  ASSERT_TRUE(sim->started());
  ASSERT_TRUE(qrtest::WaitUntil([&] { return CountEvents(*sim, "auth") >= 1; }, 60s));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return ReadLedger().rows.empty(); }, 30s));
  const auto sent = qrtest::JournalRequests(sim->journal_path(), "/chatnew/msg");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(qrtest::PairValue(sent[0]["form"], "data"), "感謝戊送的花x5");
  ExpectAliveAndResponsive(app, barrage, "answers_in_time");
  ExpectSettingsIntact("answers_in_time");
}

// The user made the settings file read-only: the assistant runs and closes normally and
// the file keeps every byte and its mode.
TEST_F(AssistantFaultTest, ReadOnlySettingsFileStaysAsItWas) {
  qrtest::SimProcess sim;
  ASSERT_TRUE(sim.started());
  qrtest::WriteSetting(false, "roomid", "666");
  const std::string path = qrtest::SettingsPath(false);
  const std::string before = qrtest::ReadFileText(path);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  {
    AssistantProcess app({kRoom});
    const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow", kSlowStart);
    ASSERT_NE(barrage, 0u);
    ASSERT_TRUE(qrtest::WaitUntil([&] { return CountEvents(sim, "auth") >= 1; }, kSlowStart));
    ExpectAliveAndResponsive(app, barrage, "read_only_settings");
    qrtest::RequestClose(qrtest::XWindowByTitle("barrageWindow"));
    EXPECT_EQ(app.WaitForExit(15s), 0);
  }
  EXPECT_EQ(qrtest::ReadFileText(path), before);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A ledger that is no database: chat and gifts are shown, the debug log says so once,
// and the file is never touched.
TEST_F(AssistantFaultTest, CorruptLedgerIsSaidOnceAndLeftAlone) {
  qrtest::ScopedEnv debug_log("QRBA_DEBUG_LOG", "1");
  std::filesystem::create_directories(std::filesystem::path(LedgerPath()).parent_path());
  std::string garbage(16384, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 151 + 13) & 0xff);
  qrtest::WriteFileText(LedgerPath(), garbage);
  qrtest::SimProcess sim({"--scenario-once", "--scenario", qrtest::WriteScenario(files_, {
      R"({"after_ms": 50, "body": {"code":"300001","gift":{"user":{"name":"丁"},"gift":{"send_count":"4","name":"花"}}}})",
  })});
  ASSERT_TRUE(sim.started());
  {
    AssistantProcess app({kRoom});
    const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow", kSlowStart);
    ASSERT_NE(barrage, 0u);
    EXPECT_TRUE(LogHas(app, "丁"));
    ExpectAliveAndResponsive(app, barrage, "corrupt_ledger");
    qrtest::RequestClose(qrtest::XWindowByTitle("barrageWindow"));
    EXPECT_EQ(app.WaitForExit(15s), 0);
  }
  const std::string log = qrtest::ReadFileText(win::RoamingAppDataFolder() + "/QuorinBarrageTool/debug.log");
  size_t said = 0;
  for (size_t at = log.find("gift ledger cannot be opened"); at != std::string::npos;
       at = log.find("gift ledger cannot be opened", at + 1)) {
    ++said;
  }
  EXPECT_EQ(said, 1u) << log;
  EXPECT_EQ(qrtest::ReadFileText(LedgerPath()), garbage);
  EXPECT_TRUE(qrtest::JournalRequests(sim.journal_path(), "/chatnew/msg").empty());
}

// Killed while a gift raid is being recorded (thanks refused, so nothing is settled):
// after a restart every gift whose line reached the chat log is in the ledger, each
// sender once with its count.
TEST_F(AssistantFaultTest, KillWhileRecordingGiftsLosesAndDoublesNothing) {
  qrtest::WriteFileText(files_ / "refuse.json", R"({"/chatnew/msg": {"body": {"code": 403}}})");
  qrtest::SimProcess sim({"--answers", files_ / "refuse.json", "--scenario-once", "--scenario",
                          qrtest::WriteScenario(files_, {
      R"({"after_ms": 50, "repeat": 20000, "rate": 400, "body": {"code":"300001","gift":{"user":{"name":"g{n}"},"gift":{"send_count":"1","name":"花"}}}})",
  })});
  ASSERT_TRUE(sim.started());
  // The last normal close was ten minutes ago.
  qrtest::WriteSetting(false, "EXitTime", std::to_string(win::GetTickCount32() - 600 * 1000u));
  std::string log_before_kill;
  {
    AssistantProcess app({kRoom});
    ASSERT_NE(qrtest::WaitForAssistantWindow("barrageWindow", kSlowStart), 0u);
    ASSERT_TRUE(LogHas(app, ">g300</font1>", 60s));
    ASSERT_EQ(kill(app.pid(), SIGKILL), 0);
    EXPECT_TRUE(app.WaitForExit(10s).has_value());
    log_before_kill = ChatLog(app);
  }
  const LedgerRows killed = ReadLedger();
  // Every gift shown before the kill was recorded, once. (The log holds each line's
  // markup; the sender is the text of its first element.)
  std::vector<std::string> shown;
  const std::string sender_mark = "\">g";
  for (size_t at = log_before_kill.find(sender_mark); at != std::string::npos;
       at = log_before_kill.find(sender_mark, at + 1)) {
    const size_t end = log_before_kill.find("</font1>", at);
    if (end != std::string::npos) shown.push_back(log_before_kill.substr(at + 2, end - at - 2));
  }
  ASSERT_GE(shown.size(), 300u);
  for (const std::string& sender : shown) {
    EXPECT_EQ(killed.count.count(sender), 1u) << sender;
  }

  // Restarted at once: the rows survive the 180 s rule and nothing is doubled.
  qrtest::SimProcess quiet({"--answers", files_ / "refuse.json"});
  ASSERT_TRUE(quiet.started());
  AssistantProcess again({kRoom});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow", kSlowStart);
  ASSERT_NE(barrage, 0u);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return CountEvents(quiet, "auth") >= 1; }, kSlowStart));
  const LedgerRows restarted = ReadLedger();
  EXPECT_EQ(restarted.count, killed.count);
  for (const auto& [sender, rows] : restarted.rows) EXPECT_EQ(rows, 1) << sender;
  for (const auto& [sender, count] : restarted.count) EXPECT_EQ(count, 1) << sender;
  ExpectAliveAndResponsive(again, barrage, "after_kill");
  ExpectSettingsIntact("after_kill");
}

}  // namespace
