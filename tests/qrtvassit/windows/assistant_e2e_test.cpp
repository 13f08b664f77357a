// The real assistant under the X server, against the real platform-sim: the login
// window, the barrage window's lock, placement, opacity, send box, show/hide from the
// broadcaster program, the settings dialog and the close sequence. Screenshots go to
// <build>/screenshots for a person to look at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <filesystem>
#include <memory>

#include "common/dui/app.h"
#include "common/dui/host_wnd.h"
#include "tests/qrtvassit/windows/assistant_harness.h"
#include "tools/platform-sim/sim_process.h"

using namespace qr;

namespace {

using namespace std::chrono_literals;
using qrtest::AssistantProcess;
using qrtest::ClickAt;
using qrtest::JournalRequests;
using qrtest::PairValue;
using qrtest::Screenshot;

constexpr uint32_t kShowOrHide = 3030;

// Qt events of this process (its own windows) while waiting.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  return qrtest::WaitUntil(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
      },
      limit);
}

// Lets `limit` pass while this process keeps handling its events: for checks that
// something does NOT happen.
void PumpFor(std::chrono::milliseconds limit) { PumpUntil([] { return false; }, limit); }

int CountAuths(const std::string& journal, int rid) {
  int n = 0;
  for (const Json::Value& entry : qrtest::ReadJournal(journal))
    n += entry.isObject() && entry["event"].asString() == "auth" && entry["Rid"].asInt() == rid;
  return n;
}

// Pixels of the error notice's red.
int RedPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += c.red() > 170 && c.green() < 140 && c.blue() < 150;
    }
  return n;
}

// A window of this process: the broadcaster program's main window or a window the
// assistant lies above.
class ClickCounter : public dui::SHostWnd {
 public:
  bool ProcessWindowMessage(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam,
                            win::LRESULT& result) override {
    if (msg == win::WM_LBUTTONDOWN) ++clicks;
    if (msg >= win::WM_USER) received.push_back(msg);
    return dui::SHostWnd::ProcessWindowMessage(msg, wparam, lparam, result);
  }
  int clicks = 0;
  std::vector<uint32_t> received;
};

class AssistantTest : public ::testing::Test {
 protected:
  void StartSim(const std::vector<std::string>& args = {}) {
    sim_ = std::make_unique<qrtest::SimProcess>(args);
    ASSERT_TRUE(sim_->started());
  }

  // A window of this process with the given class (the application's host class) and title.
  std::unique_ptr<ClickCounter> ShowLocalWindow(const char* title, QRect rect,
                                                std::vector<uint32_t> accepted = {}) {
    auto host = std::make_unique<ClickCounter>();
    host->SetAcceptedFromOtherProcesses(std::move(accepted));
    EXPECT_TRUE(host->CreateFromXml(
        QStringLiteral(R"(<window title="%1" width="%2" height="%3" colorBkgnd="#335577"/>)")
            .arg(QString::fromLatin1(title))
            .arg(rect.width())
            .arg(rect.height())
            .toUtf8()));
    host->SetWindowPos(rect);
    host->ShowWindow(dui::SW_SHOWNORMAL);
    EXPECT_TRUE(PumpUntil([&] { return host->windowHandle()->isExposed(); }));
    return host;
  }

  // A click once the window is mapped, then a bounded wait until the click has given it
  // the keyboard, so typed keys never go out before it can take them (a loaded machine).
  static void ClickIntoAndFocus(const std::string& title, QPoint at) {
    const unsigned long xwindow = qrtest::XWindowByTitle(title);
    ASSERT_NE(xwindow, 0u);
    ASSERT_TRUE(qrtest::WaitUntil([&] { return qrtest::XWindowViewable(xwindow); }));
    ClickAt(at);
    ASSERT_TRUE(qrtest::WaitUntil([&] { return qrtest::XWindowHasFocus(xwindow); }));
  }

  // The login window of a standalone run, then room 666666 (cid 123 in the simulator).
  win::HWND LogIn() {
    const win::HWND login = qrtest::WaitForAssistantWindow("loginWindow");
    EXPECT_NE(login, 0u);
    const QRect rect = qrtest::WindowRect(login);
    ClickIntoAndFocus("loginWindow", rect.topLeft() + QPoint(218, 200));
    qrtest::TypeText("666666");
    qrtest::PressKey("Return");
    return qrtest::WaitForAssistantWindow("barrageWindow");
  }

  // Right click in the barrage window's top band, then the menu's item `index` (0-based;
  // items are 30 pixels high, a separator 7).
  void ChooseMenuItem(const QRect& barrage, int index, int separators_above = 0) {
    const QPoint at = barrage.topLeft() + QPoint(200, 20);
    // The menu opens in another process: wait (bounded) until the place where it opens
    // looks different, instead of a fixed pause a loaded machine can outlast.
    const QRect menu_area(at + QPoint(4, 4), QSize(80, 60));
    const QImage before = qrtest::Screenshot(menu_area, "choose_menu_before");
    ClickAt(at, 3);
    EXPECT_TRUE(PumpUntil([&] { return qrtest::Screenshot(menu_area, "choose_menu_after") != before; }, 5s));
    PumpFor(100ms);
    ClickAt(at + QPoint(40, 1 + 30 * index + 7 * separators_above + 15));
  }

  qrtest::ScopedHome home_;
  std::unique_ptr<qrtest::SimProcess> sim_;
};

TEST_F(AssistantTest, EmbeddedRoomShowsTheScenarioLinesInOrder) {
  qrtest::TempDir files;
  const auto speak = [](const char* name, const char* text) {
    return std::string(R"({"after_ms":150,"body":{"code":"100001","speak":{"user":{"name":")") + name +
           R"(","uid":"7","level":"3"},"barrage":{"msg":")" + text + R"("}}}})";
  };
  const auto gift = [](const char* name, int count) {
    return std::string(R"({"after_ms":150,"body":{"code":"300001","gift":{"user":{"name":")") + name +
           R"(","uid":"8"},"gift":{"name":"荧光棒","send_count":")" + std::to_string(count) + R"("}}}})";
  };
  const std::string scenario = qrtest::WriteScenario(
      files, {speak("甲", "第一句 first"), speak("乙", "第二句 second"), gift("丙", 2),
              speak("甲", "第三句 third"), gift("丙", 3), speak("丁", "最后一句 last")});
  StartSim({"--scenario", scenario, "--scenario-once"});
  AssistantProcess app({"123"});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);
  std::string log;
  const auto log_path = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(app.folder() + "/BarrageLog"))
      return entry.path().string();
    return std::string();
  };
  ASSERT_TRUE(qrtest::WaitUntil([&] {
    std::error_code ec;
    if (!std::filesystem::exists(app.folder() + "/BarrageLog", ec)) return false;
    const std::string path = log_path();
    log = path.empty() ? std::string() : qrtest::ReadFileText(path);
    return log.find("最后一句 last") != std::string::npos;
  }, 20s)) << log;
  size_t at = 0;
  for (const char* text : {"第一句 first", "第二句 second", "第三句 third", "最后一句 last"}) {
    const size_t found = log.find(text, at);
    ASSERT_NE(found, std::string::npos) << text << " missing or out of order in\n" << log;
    at = found;
  }
  PumpFor(500ms);
  Screenshot(qrtest::WindowRect(barrage), "embedded_chat");
}

TEST_F(AssistantTest, LoginTakesSixDigitsShowsTheFadingNoticeAndOpensTheBarrageWindowOnTheCid) {
  qrtest::TempDir files;
  const std::string answers = files / "answers.json";
  qrtest::WriteFileText(answers, R"({"/channels/getCidbyRoomNumber": [
      {"when": {"room_number": "666666"}, "body": {"status": "1", "data": "123"}},
      {"when": {"room_number": "111111"}, "body": {"status": 1, "data": "0"}},
      {"body": {"status": "0", "message": "房间号不存在", "data": ""}}]})");
  StartSim({"--answers", answers});
  AssistantProcess app({});
  const win::HWND login = qrtest::WaitForAssistantWindow("loginWindow");
  ASSERT_NE(login, 0u);
  const QRect rect = qrtest::WindowRect(login);
  EXPECT_EQ(rect.size(), QSize(436, 336));
  Screenshot(rect, "login");
  const auto lookups = [&] { return JournalRequests(sim_->journal_path(), "/channels/getCidbyRoomNumber"); };
  const auto last_room = [&] { return PairValue(lookups().back()["query"], "room_number"); };

  ClickIntoAndFocus("loginWindow", rect.topLeft() + QPoint(218, 200));
  qrtest::TypeText("ab12cd3456789");
  qrtest::PressKey("Return");
  ASSERT_TRUE(qrtest::WaitUntil([&] { return lookups().size() == 1; }));
  EXPECT_EQ(last_room(), "123456");  // letters ignored, at most six digits

  // An unknown room (status 0): nothing shown, the text stays.
  const QRect notice(rect.x() + 68, rect.y() + 224, 300, 22);
  EXPECT_EQ(RedPixels(Screenshot(notice, "login_no_notice")), 0);
  for (int i = 0; i < 6; ++i) qrtest::PressKey("BackSpace");

  // A room the platform maps to cid 0: the notice shows and fades, the box is emptied.
  qrtest::TypeText("111111");
  qrtest::PressKey("Return");
  ASSERT_TRUE(qrtest::WaitUntil([&] { return lookups().size() == 2; }));
  EXPECT_EQ(last_room(), "111111");
  int red = 0;
  EXPECT_TRUE(qrtest::WaitUntil([&] { return (red = RedPixels(Screenshot(notice, "login_notice"))) > 20; }, 3s));
  Screenshot(rect, "login_error");
  qrtest::PressKey("Return");
  ASSERT_TRUE(qrtest::WaitUntil([&] { return lookups().size() == 3; }));
  EXPECT_EQ(last_room(), "");  // the box was emptied
  EXPECT_TRUE(qrtest::WaitUntil([&] { return RedPixels(Screenshot(notice, "login_notice_faded")) == 0; }, 8s))
      << "the notice never faded";

  qrtest::TypeText("666666");
  qrtest::PressKey("Return");
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);
  EXPECT_FALSE(win::IsWindow(login));
  // The login window's quit does not end the barrage window's loop.
  PumpFor(1500ms);
  EXPECT_TRUE(app.Running());
  EXPECT_TRUE(win::IsWindowVisible(barrage));
  Screenshot(qrtest::WindowRect(barrage), "standalone_barrage");
  EXPECT_TRUE(qrtest::WaitUntil([&] { return CountAuths(sim_->journal_path(), 123) >= 1; }));
}

TEST_F(AssistantTest, ClosingTheLoginWindowEndsTheProgramAndNoBarrageWindowAppears) {
  StartSim();
  AssistantProcess app({});
  const win::HWND login = qrtest::WaitForAssistantWindow("loginWindow");
  ASSERT_NE(login, 0u);
  ClickAt(qrtest::WindowRect(login).topLeft() + QPoint(414, 22));  // the close button
  bool barrage_seen = false;
  EXPECT_TRUE(qrtest::WaitUntil([&] {
    barrage_seen |= win::FindWindow(std::string("RERozivud"), std::string("barrageWindow")) != 0;
    return !app.Running();
  }));
  EXPECT_EQ(app.WaitForExit(1s), 0);
  EXPECT_FALSE(barrage_seen);
}

TEST_F(AssistantTest, BesideTheBroadcasterWindowItsRightEdgeMeetsItsLeftEdgeAndItsTopStays) {
  StartSim();
  dui::SApplication local("OBSWindowClass");
  auto broadcaster = ShowLocalWindow("QuorinToolWnd", QRect(800, 120, 900, 700));
  AssistantProcess app({"123"});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(PumpUntil([&] { return qrtest::WindowRect(barrage).left() == 460; }))
      << qrtest::WindowRect(barrage).left();
  const QRect rect = qrtest::WindowRect(barrage);
  EXPECT_EQ(rect.size(), QSize(340, 762));
  EXPECT_EQ(rect.top(), area.top() + (area.height() - 762) / 2);  // where it was created
  Screenshot(QRect(rect.left(), rect.top(), 700, rect.height()), "placement");
}

TEST_F(AssistantTest, OpacityAtStartComesFromTransBackTakenIntoZeroToOneHundred) {
  StartSim();
  const struct {
    const char* trans_back;
    int alpha;
  } cases[] = {{"100", 223}, {"0", 70}, {"150", 223}};
  for (const auto& c : cases) {
    qrtest::WriteSetting(false, "TransBack", c.trans_back);
    AssistantProcess app({"123"});
    ASSERT_NE(qrtest::WaitForAssistantWindow("barrageWindow"), 0u);
    const unsigned long xwindow = qrtest::XWindowByTitle("barrageWindow");
    ASSERT_NE(xwindow, 0u);
    EXPECT_TRUE(qrtest::WaitUntil([&] { return qrtest::XWindowAlpha(xwindow) == c.alpha; }))
        << "TransBack " << c.trans_back << ": alpha " << qrtest::XWindowAlpha(xwindow);
  }
}

TEST_F(AssistantTest, FixedWindowLetsClicksBelowItsTopBandFallThroughAndRefusesSystemCommands) {
  StartSim();
  dui::SApplication local("BelowHost");
  auto below = ShowLocalWindow("below", QRect(700, 100, 600, 850));
  AssistantProcess app({"123"});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);
  const unsigned long xwindow = qrtest::XWindowByTitle("barrageWindow");
  ASSERT_NE(xwindow, 0u);
  const QRect rect = qrtest::WindowRect(barrage);
  const QPoint low = rect.topLeft() + QPoint(170, 100);
  const QPoint band = rect.topLeft() + QPoint(300, 20);
  // A click once the window's input shape answers for the point the pointer is at.
  const auto click = [&](QPoint at, bool takes_input) {
    qrtest::MoveTo(at);
    EXPECT_TRUE(PumpUntil([&] { return qrtest::XWindowTakesInput(xwindow) == takes_input; }, 3s));
    ClickAt(at);
  };

  click(low, true);
  PumpFor(300ms);
  EXPECT_EQ(below->clicks, 0);

  ChooseMenuItem(rect, 1);  // "固定窗口"
  click(low, false);
  EXPECT_TRUE(PumpUntil([&] { return below->clicks == 1; }));
  Screenshot(rect, "barrage_locked");

  click(band, true);
  PumpFor(300ms);
  EXPECT_EQ(below->clicks, 1);

  // Dragging the caption and the window manager's close do nothing while fixed.
  qrtest::MoveTo(band);
  ASSERT_TRUE(PumpUntil([&] { return qrtest::XWindowTakesInput(xwindow); }, 3s));
  qrtest::Drag(band, band + QPoint(-200, 120));
  qrtest::RequestClose(xwindow);
  PumpFor(800ms);
  EXPECT_EQ(qrtest::WindowRect(barrage), rect);
  EXPECT_TRUE(win::IsWindowVisible(barrage));
  EXPECT_TRUE(app.Running());

  // The lock button unlocks: clicks reach the window everywhere again.
  click(rect.topLeft() + QPoint(340 - 38 + 11, 19), true);
  const int before = below->clicks;
  qrtest::MoveTo(low);
  PumpFor(400ms);  // timer 2 no longer changes anything
  EXPECT_TRUE(qrtest::XWindowTakesInput(xwindow));
  ClickAt(low);
  PumpFor(300ms);
  EXPECT_EQ(below->clicks, before);
}

TEST_F(AssistantTest, ReturnInTheSendBoxSendsTheTextAndEmptiesTheBox) {
  StartSim();
  AssistantProcess app({"123"});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);
  // Initialisation done (the push worker joined) and the window mapped before the click;
  // the keys go out once the click has given it the keyboard.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return CountAuths(sim_->journal_path(), 123) == 1; }));
  const QRect rect = qrtest::WindowRect(barrage);
  const auto sent = [&] { return JournalRequests(sim_->journal_path(), "/chatnew/msg"); };
  ClickIntoAndFocus("barrageWindow", rect.topLeft() + QPoint(130, 762 - 28));  // the send box
  qrtest::TypeText("hello stream");
  Screenshot(rect, "send_box_typed");
  qrtest::PressKey("Return");
  ASSERT_TRUE(qrtest::WaitUntil([&] { return sent().size() == 1; }));
  EXPECT_EQ(PairValue(sent()[0]["form"], "data"), "hello stream");
  qrtest::PressKey("Return");  // the box is empty now
  PumpFor(1500ms);
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(AssistantTest, TheBroadcasterHidesAndShowsTheWindowWith3030) {
  StartSim();
  AssistantProcess app({"123"});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return CountAuths(sim_->journal_path(), 123) == 1; }));
  ASSERT_TRUE(win::PostMessage(barrage, kShowOrHide, 0, 0));
  EXPECT_TRUE(qrtest::WaitUntil([&] { return !win::IsWindowVisible(barrage); }));
  ASSERT_TRUE(win::PostMessage(barrage, kShowOrHide, 0, 1));
  EXPECT_TRUE(qrtest::WaitUntil([&] { return win::IsWindowVisible(barrage); }));
  EXPECT_TRUE(qrtest::WaitUntil([&] { return CountAuths(sim_->journal_path(), 123) == 2; }));
}

TEST_F(AssistantTest, SettingsDialogWritesLiveAndOkRewritesSizeAndOpacityButNotTheColour) {
  StartSim();
  qrtest::WriteSetting(true, "FrontSize", "16");
  qrtest::WriteSetting(true, "FrontColor", "#ff0000");
  qrtest::WriteSetting(true, "TransBack", "100");
  AssistantProcess app({});
  const win::HWND barrage = LogIn();
  ASSERT_NE(barrage, 0u);
  const unsigned long xwindow = qrtest::XWindowByTitle("barrageWindow");
  const QRect rect = qrtest::WindowRect(barrage);

  ChooseMenuItem(rect, 2);  // "弹幕设置"
  win::HWND dialog = qrtest::WaitForAssistantWindow("settingWnd");
  ASSERT_NE(dialog, 0u);
  QRect box = qrtest::WindowRect(dialog);
  Screenshot(box, "settings_dialog");
  // Clicks on the slider's rail until it sits on 30 (the thumb's size sets the scale).
  int x = 150 + 8 + 224 * 30 / 100;
  for (int attempt = 0; attempt < 5 && qrtest::SettingValue(true, "TransBack") != "30"; ++attempt) {
    const std::string before = qrtest::SettingValue(true, "TransBack");
    ClickAt(box.topLeft() + QPoint(x, 168));
    qrtest::WaitUntil([&] { return qrtest::SettingValue(true, "TransBack") != before; }, 2s);
    const int now = std::atoi(qrtest::SettingValue(true, "TransBack").c_str());
    x += (30 - now) * 224 / 100 + (now < 30 ? 1 : now > 30 ? -1 : 0);
  }
  EXPECT_EQ(qrtest::SettingValue(true, "TransBack"), "30");  // written while the slider moves
  EXPECT_TRUE(qrtest::WaitUntil([&] { return qrtest::XWindowAlpha(xwindow) == 105; }))
      << qrtest::XWindowAlpha(xwindow);
  Screenshot(box, "settings_dialog_30");

  ClickAt(box.topLeft() + QPoint(310, 306));  // 取消
  ASSERT_TRUE(qrtest::WaitUntil([&] { return !win::IsWindow(dialog); }));
  EXPECT_EQ(qrtest::SettingValue(true, "TransBack"), "30");
  EXPECT_EQ(qrtest::SettingValue(true, "FrontSize"), "16");

  ChooseMenuItem(rect, 2);
  dialog = qrtest::WaitForAssistantWindow("settingWnd");
  ASSERT_NE(dialog, 0u);
  box = qrtest::WindowRect(dialog);
  ClickAt(box.topLeft() + QPoint(170, 306));  // 确定
  ASSERT_TRUE(qrtest::WaitUntil([&] { return !win::IsWindow(dialog); }));
  EXPECT_EQ(qrtest::SettingValue(true, "FrontSize"), "12");  // 16 is no item: the combo stayed on 12
  EXPECT_EQ(qrtest::SettingValue(true, "TransBack"), "30");
  EXPECT_EQ(qrtest::SettingValue(true, "FrontColor"), "#ff0000");
  EXPECT_EQ(qrtest::XWindowAlpha(xwindow), 105);
}

// The menu stays above the window while it is open (the window re-asserts its topmost
// place every second). The exit question itself needs the live status broadcaster-sim
// offers: broadcaster_e2e_test.cpp.
TEST_F(AssistantTest, TheContextMenuStaysAboveTheWindowWhileItIsOpen) {
  StartSim();
  AssistantProcess app({"123"});
  const win::HWND barrage = qrtest::WaitForAssistantWindow("barrageWindow");
  ASSERT_NE(barrage, 0u);
  const QPoint at = qrtest::WindowRect(barrage).topLeft() + QPoint(200, 20);
  const QRect menu_area(at, QSize(120, 140));
  const QImage before = Screenshot(menu_area, "menu_closed");
  ClickAt(at, 3);
  PumpFor(1500ms);
  EXPECT_NE(Screenshot(menu_area, "menu_open"), before);
  qrtest::PressKey("Escape");
}

TEST_F(AssistantTest, ClosingWritesTheClosingTimeInEmbeddedModeOnly) {
  StartSim();
  const struct {
    bool standalone;
    bool written;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    AssistantProcess app(c.standalone ? std::vector<std::string>{} : std::vector<std::string>{"123"});
    const win::HWND barrage = c.standalone ? LogIn() : qrtest::WaitForAssistantWindow("barrageWindow");
    ASSERT_NE(barrage, 0u);
    qrtest::RequestClose(qrtest::XWindowByTitle("barrageWindow"));
    EXPECT_EQ(app.WaitForExit(15s), 0) << "standalone " << c.standalone;
    const std::string exit_time = qrtest::SettingValue(c.standalone, "EXitTime");
    if (c.written) {
      EXPECT_NE(exit_time.find_first_of("0123456789"), std::string::npos) << exit_time;
    } else {
      EXPECT_EQ(exit_time, "<missing>");
    }
  }
}

}  // namespace
