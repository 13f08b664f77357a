// The real assistant beside the real broadcaster-sim under the X server: the status line
// and lines through the shared block, the frame-loss warning, the exit question, the
// settings command by mode, a stopped broadcaster program, and a whole embedded run
// started by broadcaster-sim. Screenshots go to <build>/screenshots.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>

#include "common/win/shared_block.h"
#include "qrtvassit/broadcaster/share_block.h"
#include "tests/qrtvassit/windows/assistant_harness.h"
#include "tests/tools/broadcaster-sim/broadcaster_sim_process.h"
#include "tools/platform-sim/sim_process.h"

using namespace qr;

namespace {

using namespace std::chrono_literals;
using qrtest::AssistantProcess;
using qrtest::BroadcasterSimProcess;
using qrtest::ClickAt;
using qrtest::Screenshot;
using Clock = std::chrono::steady_clock;

// The number the broadcaster-sim journal must record when the embedded assistant's settings
// command runs; the test with the standalone and embedded runs checks it is seen exactly once.
constexpr uint32_t kShowSettings = 4024;
// Counted in broadcaster-sim's messages: exactly one after answering 是 to the exit question, none
// after 否 or after a window-manager close request.
constexpr uint32_t kAssistantExits = 4030;
// SendRoundTrip sends this because it has no effect, so only the time the window takes to handle a
// message is measured.
constexpr uint32_t kReserved7024 = 7024;  // accepted from outside, no effect
constexpr uint32_t kStatusColour = 0xFF818685;

// Before each check of `condition`, lets this process's Qt event loop run for at most 5 ms, so
// queued work on this side keeps moving while the test waits; returns what WaitUntil returns.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  return qrtest::WaitUntil(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
      },
      limit);
}

// The condition is never true, so this always pumps events for the whole `limit`; the result is
// thrown away.
void PumpFor(std::chrono::milliseconds limit) { PumpUntil([] { return false; }, limit); }

// Substring match, so "第1句" also matches an entry holding "第12句".
bool Contains(const std::vector<std::string>& texts, const std::string& needle) {
  for (const std::string& t : texts)
    if (t.find(needle) != std::string::npos) return true;
  return false;
}

// Counts entries, not occurrences: an entry holding the needle twice adds 1.
int CountContaining(const std::vector<std::string>& texts, const std::string& needle) {
  int n = 0;
  for (const std::string& t : texts) n += t.find(needle) != std::string::npos;
  return n;
}

// One scenario entry for platform-sim: after `after_ms`, a chat message from user `name` (uid 7,
// level 3) with text `text`; both strings go into the JSON unchanged.
std::string Speak(const std::string& name, const std::string& text, int after_ms = 120) {
  return R"({"after_ms":)" + std::to_string(after_ms) + R"(,"body":{"code":"100001","speak":{"user":{"name":")" +
         name + R"(","uid":"7","level":"3"},"barrage":{"msg":")" + text + R"("}}}})";
}

// A gift scenario entry from uid 8 with a fixed gift name and `count` as a string, always 120 ms
// after the previous entry.
std::string Gift(const std::string& name, int count) {
  return R"({"after_ms":120,"body":{"code":"300001","gift":{"user":{"name":")" + name +
         R"(","uid":"8"},"gift":{"name":"荧光棒","send_count":")" + std::to_string(count) + R"("}}}})";
}

// Positions of `wanted` in `texts` (first match after the previous one), or -1.
std::vector<int> InOrder(const std::vector<std::string>& texts, const std::vector<std::string>& wanted) {
  // Each wanted text is searched only after the previous hit, so the order counts: texts
  // {"a","b","a"} with wanted {"a","a"} give {0,2}, while wanted {"b","b"} give {1,-1}.
  std::vector<int> at;
  size_t from = 0;
  for (const std::string& w : wanted) {
    // A miss leaves `from` where it was, so later wanted texts are still searched from the last
    // hit.
    int found = -1;
    for (size_t i = from; i < texts.size(); ++i)
      if (texts[i].find(w) != std::string::npos) {
        found = static_cast<int>(i);
        from = i + 1;
        break;
      }
    at.push_back(found);
  }
  return at;
}

class BroadcasterE2eTest : public ::testing::Test {
 protected:
  void StartPlatform(const std::vector<std::string>& args = {}) {
    platform_ = std::make_unique<qrtest::SimProcess>(args);
    ASSERT_TRUE(platform_->started());
  }

  std::unique_ptr<BroadcasterSimProcess> StartBroadcaster(const std::vector<std::string>& args = {}) {
    // EXPECT rather than ASSERT because ASSERT_* needs a void function; the sim is returned even
    // when it never became ready.
    auto sim = std::make_unique<BroadcasterSimProcess>(args);
    EXPECT_TRUE(sim->WaitReady());
    return sim;
  }

  // Right click in the barrage window's top band, then menu item `index` (0-based; items
  // 30 pixels high, a separator 7).
  void ChooseMenuItem(const QRect& barrage, int index, int separators_above = 0) {
    // 200 pixels right and 20 down from the top-left corner lands in the window's top band, where
    // the right-click menu is offered.
    const QPoint at = barrage.topLeft() + QPoint(200, 20);
    // The menu opens below and to the right of the click, so this small area changes once it is
    // drawn.
    const QRect menu_area(at + QPoint(4, 4), QSize(80, 60));
    const QImage before = Screenshot(menu_area, "bridge_menu_before");
    ClickAt(at, 3);
    // A changed screenshot is the only sign from another process that the menu is up; this waits
    // up to 5 s for it.
    EXPECT_TRUE(PumpUntil([&] { return Screenshot(menu_area, "bridge_menu_after") != before; }, 5s));
    PumpFor(100ms);
    // Aims at the middle of the item, 40 pixels into the menu; for index 3 below one separator
    // that is 1 + 90 + 7 + 15 = 113 pixels below the click.
    ClickAt(at + QPoint(40, 1 + 30 * index + 7 * separators_above + 15));
  }

  // The assistant's refresh has seen the broadcaster's texts once the status line built
  // from them is in the block; timer 3 shows them within its next period.
  static bool WaitForStatusLine(const BroadcasterSimProcess& sim, const std::string& line) {
    return PumpUntil([&] { return Contains(sim.Texts("status"), line); });
  }

  // How long the window takes to handle a message sent from here.
  static std::chrono::milliseconds SendRoundTrip(win::HWND barrage) {
    const auto start = Clock::now();
    // SendMessage returns only after the window has handled the message, so the elapsed time shows
    // whether its thread is answering.
    win::SendMessage(barrage, kReserved7024, 0, 0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  }

  qrtest::ScopedHome home_;
  std::unique_ptr<qrtest::SimProcess> platform_;
};

TEST_F(BroadcasterE2eTest, EveryChatLineReachesTheBroadcasterInOrderWhileUntakenGiftLinesWait) {
  qrtest::TempDir files;
  std::vector<std::string> scenario;
  std::vector<std::string> said;
  for (int i = 1; i <= 12; ++i) {
    said.push_back("第" + std::to_string(i) + "句");
    scenario.push_back(Speak("甲", said.back()));
    if (i == 4) scenario.push_back(Gift("丙", 2));
    if (i == 8) scenario.push_back(Gift("丙", 3));
  }
  StartPlatform({"--scenario", qrtest::WriteScenario(files, scenario), "--scenario-once"});
  auto sim = StartBroadcaster({"--no-take-gift", "--live-status", "直播中", "--viewers", "42",
                               "--frame-loss", "xxxxx0(9.99%)"});
  AssistantProcess app({"123"});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);

  // Embedded mode with room 123; the status line carries the sim's live status and viewers, and
  // each status entry must have kStatusColour.
  ASSERT_TRUE(WaitForStatusLine(*sim, "[直播状态:直播中 观众:42 丢帧:0(9.99%)]"));
  for (const Json::Value& s : sim->Entries("status")) EXPECT_EQ(s["colour"].asUInt(), kStatusColour);

  ASSERT_TRUE(PumpUntil([&] { return Contains(sim->Texts("chat"), "第12句"); }));
  const std::vector<std::string> chat = sim->Texts("chat");
  // Every said line must be found after the one before, so all 12 arrive in the order they were
  // spoken.
  for (int at : InOrder(chat, said)) EXPECT_GE(at, 0);
  // Exactly 12 chat entries hold "句": no line twice, and no gift line in the chat channel.
  EXPECT_EQ(CountContaining(chat, "句"), 12) << "each line once";
  // With --no-take-gift the gift lines wait rather than being lost or sent as chat.
  EXPECT_TRUE(sim->Entries("gift").empty());

  // The taker comes back: the waiting gift lines arrive one at a time, in order.
  sim->Step(R"({"take_gift": true})");
  ASSERT_TRUE(PumpUntil([&] { return sim->Texts("gift").size() >= 2; }));
  const std::vector<std::string> gifts = sim->Texts("gift");
  // Exactly two gift lines; the second expects x5 after sends of 2 and then 3, i.e. 2 + 3.
  ASSERT_EQ(gifts.size(), 2u);
  EXPECT_NE(gifts[0].find("荧光棒x2"), std::string::npos) << gifts[0];
  EXPECT_NE(gifts[1].find("荧光棒x5"), std::string::npos) << gifts[1];
  Screenshot(qrtest::WindowRect(barrage), "bridge_embedded_live");
}

TEST_F(BroadcasterE2eTest, FrameLossOfTenPercentWarnsOnEveryRefreshAndBelowItStops) {
  StartPlatform();
  auto sim = StartBroadcaster({"--live-status", "直播中", "--frame-loss", "xxxxx3(12.50%)"});
  AssistantProcess app({"123"});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);
  ASSERT_TRUE(WaitForStatusLine(*sim, "[直播状态:直播中 观众:0 丢帧:3(12.50%)]"));
  const std::string warning = "当前丢帧率超过10%";
  // At 12.50% the warning must come on several refreshes, so three of them are waited for, not
  // one.
  ASSERT_TRUE(PumpUntil([&] { return CountContaining(sim->Texts("chat"), warning) >= 3; }));
  Screenshot(qrtest::WindowRect(barrage), "bridge_frame_loss_warning");

  sim->Step(R"json({"frame_loss": "xxxxx0(9.99%)"})json");
  ASSERT_TRUE(WaitForStatusLine(*sim, "[直播状态:直播中 观众:0 丢帧:0(9.99%)]"));
  PumpFor(1500ms);  // warnings already on their way arrive
  // After the rate drops below 10%, the warning count over the next 2 s must not grow.
  const int before = CountContaining(sim->Texts("chat"), warning);
  PumpFor(2s);
  EXPECT_EQ(CountContaining(sim->Texts("chat"), warning), before);
}

TEST_F(BroadcasterE2eTest, WithoutTheBroadcasterTheBlockHoldsTheNotLiveLineAndExitNeitherAsksNorPosts) {
  StartPlatform();
  AssistantProcess app({"123"});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);
  // With no broadcaster running, the test opens the shared block itself to read what the assistant
  // wrote.
  broadcaster::CShareBlock block;
  ASSERT_TRUE(block.Open(broadcaster::kDMShareData, false));
  const auto status = block.ReadStatusLine();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text, u"[直播状态:未直播 观众:0 丢帧:0]");
  EXPECT_EQ(status->colour, kStatusColour);
  block.Close();
  PumpFor(1500ms);  // a few refreshes: 未直播, 0, 0(0.00%)
  Screenshot(qrtest::WindowRect(barrage), "bridge_without_broadcaster");
  // Index 3 below one separator; the app must exit within 15 s with code 0, so no question box
  // held it open.
  ChooseMenuItem(qrtest::WindowRect(barrage), 3, 1);  // "退出"
  EXPECT_TRUE(PumpUntil([&] { return !app.Running(); }, 15s)) << "a question kept it open";
  EXPECT_EQ(app.WaitForExit(1s), 0);
}

TEST_F(BroadcasterE2eTest, WhileLiveExitAsksNoKeepsRunningYesTellsTheBroadcasterAndACloseRequestNeverAsks) {
  StartPlatform();
  auto sim = StartBroadcaster({"--live-status", "直播中"});
  {
    AssistantProcess app({"123"});
    const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
    ASSERT_NE(barrage, 0u);
    ASSERT_TRUE(WaitForStatusLine(*sim, "[直播状态:直播中 观众:0 丢帧:0(0.00%)]"));
    PumpFor(700ms);  // timer 3 shows it
    const QRect rect = qrtest::WindowRect(barrage);
    // Each call opens the menu again and waits for the assistant's message box titled "提示".
    const auto ask = [&] {
      ChooseMenuItem(rect, 3, 1);  // "退出"
      return qrtest::WaitForAssistantWindow("提示");
    };
    win::HWND box = ask();
    ASSERT_NE(box, 0u);
    Screenshot(qrtest::WindowRect(box).united(rect), "bridge_exit_question");
    ClickAt(qrtest::WindowRect(box).topLeft() + QPoint(225, 142));  // 否
    ASSERT_TRUE(PumpUntil([&] { return !win::IsWindow(box); }));
    PumpFor(500ms);
    EXPECT_TRUE(app.Running());
    EXPECT_EQ(sim->CountMessages(kAssistantExits), 0);

    box = ask();
    ASSERT_NE(box, 0u);
    ClickAt(qrtest::WindowRect(box).topLeft() + QPoint(115, 142));  // 是
    EXPECT_TRUE(PumpUntil([&] { return !app.Running(); }, 15s));
    EXPECT_EQ(app.WaitForExit(1s), 0);
    EXPECT_TRUE(PumpUntil([&] { return sim->CountMessages(kAssistantExits) == 1; }));
  }
  // A close request straight to the window: no question, no 4030.
  AssistantProcess app({"123"});
  ASSERT_NE(qrtest::WaitForAssistantWindow("barrageWindow"), 0u);
  PumpFor(1000ms);
  qrtest::RequestClose(qrtest::XWindowByTitle("barrageWindow"));
  EXPECT_TRUE(PumpUntil([&] { return !app.Running(); }, 15s));
  PumpFor(500ms);
  // Still the one 4030 from the 是 answer: a close request neither asks nor posts.
  EXPECT_EQ(sim->CountMessages(kAssistantExits), 1);
}

TEST_F(BroadcasterE2eTest, StandaloneMakesNoBlockAndOpensItsSettingsEmbeddedAsksTheBroadcaster) {
  StartPlatform();
  {
    AssistantProcess app({});
    const win::HWND login = qrtest::WaitForAssistantWindow("loginWindow");
    ASSERT_NE(login, 0u);
    const unsigned long xlogin = qrtest::XWindowByTitle("loginWindow");
    ASSERT_TRUE(qrtest::WaitUntil([&] { return qrtest::XWindowViewable(xlogin); }));
    ClickAt(qrtest::WindowRect(login).topLeft() + QPoint(218, 200));
    // Typing starts only once the X server's focus is on the login window, so the keystrokes reach
    // it.
    ASSERT_TRUE(qrtest::WaitUntil([&] { return qrtest::XWindowHasFocus(xlogin); }));
    qrtest::TypeText("666666");
    qrtest::PressKey("Return");
    const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
    ASSERT_NE(barrage, 0u);
    PumpFor(1000ms);
    // A standalone run must not have made the shared block under this name and size.
    EXPECT_FALSE(win::SharedBlock::OpenExisting("QRDMShareData", 1580)) << "standalone made the block";
    // Index 2 with no separator: 1 + 60 + 15 = 76 pixels below the click.
    ChooseMenuItem(qrtest::WindowRect(barrage), 2);  // "弹幕设置"
    EXPECT_NE(qrtest::WaitForAssistantWindow("settingWnd"), 0u);
  }
  auto sim = StartBroadcaster();
  AssistantProcess app({"123"});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);
  ChooseMenuItem(qrtest::WindowRect(barrage), 2);
  EXPECT_TRUE(PumpUntil([&] { return sim->CountMessages(kShowSettings) == 1; }));
  EXPECT_EQ(qrtest::WaitForAssistantWindow("settingWnd", 1s), 0u);
}

TEST_F(BroadcasterE2eTest, AStoppedBroadcasterStallsNeitherTheWindowNorTheChatAndGetsTheHeldLinesInOrder) {
  qrtest::TempDir files;
  std::vector<std::string> scenario;
  for (int i = 1; i <= 60; ++i) scenario.push_back(Speak("乙", "第" + std::to_string(i) + "行", 100));
  StartPlatform({"--scenario", qrtest::WriteScenario(files, scenario), "--scenario-once"});
  auto sim = StartBroadcaster();
  AssistantProcess app({"123"});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);
  ASSERT_TRUE(PumpUntil([&] { return CountContaining(sim->Texts("chat"), "行") >= 3; }));

  // SIGSTOP freezes broadcaster-sim, so nothing it should answer or read is handled until SIGCONT.
  sim->Signal(SIGSTOP);
  // Total bytes of every chat-log file beside the copied executable, taken as the baseline for
  // growth.
  const size_t log_before = [&] {
    size_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(app.folder() + "/BarrageLog")) bytes += e.file_size();
    return bytes;
  }();
  // The settings command looks the stopped broadcaster up and posts to it: it fails fast.
  ChooseMenuItem(qrtest::WindowRect(barrage), 2);
  for (int i = 0; i < 5; ++i) {
    // Each round trip must stay under 1 s, proving the window's thread is not blocked on the
    // stopped broadcaster.
    EXPECT_LT(SendRoundTrip(barrage), 1000ms) << i;
    PumpFor(200ms);
  }
  // Chat keeps flowing into the window (its log grows) while the broadcaster sleeps.
  EXPECT_TRUE(PumpUntil([&] {
    size_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(app.folder() + "/BarrageLog")) bytes += e.file_size();
    // More than 200 new bytes in the log show chat still reaches the window while the broadcaster
    // sleeps.
    return bytes > log_before + 200;
  }));
  sim->Signal(SIGCONT);
  ASSERT_TRUE(PumpUntil([&] { return Contains(sim->Texts("chat"), "第60行"); }, 30s));
  std::vector<std::string> wanted;
  for (int i = 1; i <= 60; ++i) wanted.push_back("第" + std::to_string(i) + "行");
  const std::vector<std::string> chat = sim->Texts("chat");
  for (int at : InOrder(chat, wanted)) EXPECT_GE(at, 0);
  // All 60 lines, each once and in order, once the broadcaster runs again.
  EXPECT_EQ(CountContaining(chat, "行"), 60);
}

TEST_F(BroadcasterE2eTest, RunStartsTheAssistantInEmbeddedModeServesItAndEndsWithIt) {
  StartPlatform();
  qrtest::TempDir app_dir;
  // A private copy, because embedded mode writes its chat log beside the executable.
  const std::string copy = app_dir / "QuorinBarrageTool";
  std::filesystem::copy_file(qrtest::BuildDir() + "/qrtvassit/QuorinBarrageTool", copy);
  // broadcaster-sim starts the assistant itself with room 123 and journals its start and exit.
  BroadcasterSimProcess sim({"--live-status", "直播中", "--run", copy, "123"});
  ASSERT_TRUE(sim.WaitReady());
  ASSERT_NE(qrtest::WaitForAssistantWindow("barrageWindow"), 0u);
  EXPECT_EQ(sim.Entries("started").size(), 1u);
  EXPECT_TRUE(WaitForStatusLine(sim, "[直播状态:直播中 观众:0 丢帧:0(0.00%)]"));
  EXPECT_TRUE(PumpUntil([&] { return Contains(sim.Texts("chat"), "成功连接直播间"); }));
  qrtest::RequestClose(qrtest::XWindowByTitle("barrageWindow"));
  // The sim must itself exit with 0 once the assistant it started ends, and journal exactly one
  // exit with code 0.
  EXPECT_EQ(sim.WaitForExit(20s), 0);
  const auto exited = sim.Entries("exited");
  ASSERT_EQ(exited.size(), 1u);
  EXPECT_EQ(exited[0]["code"].asInt(), 0);
}

}  // namespace
