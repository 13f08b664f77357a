// The real assistant in embedded mode beside the real broadcaster-sim, fed by the real
// platform-sim, under the X server: co-streaming invitations accepted and refused with
// the mouse, the broadcaster program's readiness and outcome, the hidden-window notice,
// a PK from its start to the end of its punishment, and the PK invitation dialog.
// What another process shows is read from the X server (windows, pixels), from the chat
// log and from both simulators' journals. Screenshots go to <build>/screenshots.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <filesystem>
#include <memory>

#include "tests/common/dui/dui_fixture.h"
#include "tests/qrtvassit/windows/assistant_harness.h"
#include "tests/tools/broadcaster-sim/broadcaster_sim_process.h"
#include "tools/platform-sim/sim_process.h"

using namespace qr;
using namespace std::chrono_literals;

namespace {

using qrtest::AssistantProcess;
using qrtest::BroadcasterSimProcess;

using duitest::PumpUntil;

// Places in the barrage window (340 x 762): the list's tab, and item 0's status text and
// agree button (items are 60 high under the 34-pixel tab header).
constexpr QPoint kListTab(252, 56);
constexpr QPoint kAgreeItem0(220, 116);
constexpr QPoint kRefuseItem0(290, 116);
const QRect kTipItem0(189, 105, 138, 20);

struct Colours {
  int green = 0;  // "#77f12d": connecting, connected
  int red = 0;    // "#b82525": expired, cancelled, failed
};

Colours TipColours(const QRect& barrage, const std::string& name) {
  const QImage image = qrtest::Screenshot(kTipItem0.translated(barrage.topLeft()), name);
  Colours c;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      c.green += p.green() > 170 && p.red() > 70 && p.red() < 160 && p.blue() < 110;
      c.red += p.red() > 130 && p.green() < 80 && p.blue() < 80;
    }
  return c;
}

std::string Invite(const std::string& uid, const std::string& key, const std::string& views, int after_ms) {
  return R"({"after_ms":)" + std::to_string(after_ms) +
         R"(,"body":{"code":"600001","conMic":{"conMic":{"micType":"10000","verifyKey":")" + key +
         R"("},"channel":{"cid":"5)" + uid + R"(","views":")" + views + R"("},"user":{"uid":")" + uid +
         R"(","name":"主播)" + uid + R"("}}}})";
}

std::string Speak(const std::string& text, int after_ms) {
  return R"({"after_ms":)" + std::to_string(after_ms) +
         R"(,"body":{"code":"100001","speak":{"user":{"name":"观众","uid":"9","level":"1"},"barrage":{"msg":")" +
         text + R"("}}}})";
}

class CoStreamingE2eTest : public ::testing::Test {
 protected:
  void StartSims(const std::vector<std::string>& scenario, const std::vector<std::string>& broadcaster_args = {},
                 const std::vector<std::string>& extra_sim_args = {}) {
    std::vector<std::string> args = {"--scenario", qrtest::WriteScenario(files_, scenario), "--scenario-once"};
    args.insert(args.end(), extra_sim_args.begin(), extra_sim_args.end());
    platform_ = std::make_unique<qrtest::SimProcess>(args);
    ASSERT_TRUE(platform_->started());
    // To the right of where the assistant goes: it places itself against the left edge.
    std::vector<std::string> bargs = {"--pos", "800,60"};
    bargs.insert(bargs.end(), broadcaster_args.begin(), broadcaster_args.end());
    broadcaster_ = std::make_unique<BroadcasterSimProcess>(bargs);
    ASSERT_TRUE(broadcaster_->WaitReady());
  }

  void StartAssistant() {
    app_ = std::make_unique<AssistantProcess>(std::vector<std::string>{"123"});
    barrage_hwnd_ = qrtest::WaitForAssistantWindow("barrageWindow");
    ASSERT_NE(barrage_hwnd_, 0u);
  }

  QRect Barrage() { return qrtest::WindowRect(barrage_hwnd_); }

  void ClickInBarrage(QPoint at) {
    const unsigned long xwindow = qrtest::XWindowByTitle("barrageWindow");
    ASSERT_TRUE(qrtest::WaitUntil([&] { return qrtest::XWindowViewable(xwindow); }));
    qrtest::ClickAt(Barrage().topLeft() + at);
  }

  // broadcaster-sim's received messages of one number and wParam.
  int Received(uint32_t msg, int wparam) {
    int n = 0;
    for (const Json::Value& e : broadcaster_->Entries("message"))
      n += e["msg"].asUInt() == msg && e["wparam"].asInt() == wparam;
    return n;
  }

  std::string ChatLog() {
    std::error_code ec;
    const std::string folder = app_->folder() + "/BarrageLog";
    if (!std::filesystem::exists(folder, ec)) return {};
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      return qrtest::ReadFileText(entry.path().string());
    return {};
  }
  int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }

  // The toolkit's message box of the assistant ("提示"), waited for; 0 when none came.
  win::HWND WaitForPrompt(std::chrono::milliseconds limit = 10s) {
    win::HWND box = 0;
    qrtest::WaitUntil([&] { return (box = win::FindWindow("RERozivud", "提示")) != 0; }, limit);
    return box;
  }
  // Its first button (OK), or with two buttons the second one (Cancel / No).
  void ClickBoxButton(win::HWND box, bool second) {
    const QRect rect = qrtest::WindowRect(box);
    const int x = rect.center().x() + (second ? 55 : -55);
    qrtest::ClickAt(QPoint(second ? x : rect.center().x(), rect.bottom() - 28));
  }

  qrtest::ScopedHome home_;
  qrtest::TempDir files_;
  std::unique_ptr<qrtest::SimProcess> platform_;
  std::unique_ptr<BroadcasterSimProcess> broadcaster_;
  std::unique_ptr<AssistantProcess> app_;
  win::HWND barrage_hwnd_ = 0;
};

// Two invitations; a refusal with the mouse ("已拒绝" answered); the broadcaster program
// not ready (the camera prompt, nothing handed over), then ready: the invitation in its
// block and 41031 (2); an invitation while connecting is dropped without a notice; 9035
// from broadcaster-sim fails the connection.
TEST_F(CoStreamingE2eTest, AcceptRefuseReadinessAndTheBroadcastersOutcome) {
  StartSims({Invite("1", "11", "9999", 300), Invite("2", "12", "123456", 200), Invite("3", "13", "10000", 200),
             Invite("4", "14", "1", 15000), Speak("邀请之后的弹幕", 200)},
            {"--readiness", "2"});
  StartAssistant();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return Count(ChatLog(), "向你发起连麦请求") == 3; }, 20s)) << ChatLog();
  ClickInBarrage(kListTab);
  PumpUntil([] { return false; }, 300ms);
  qrtest::Screenshot(Barrage(), "co_streaming_e2e_list");

  // Refuse the newest (uid 3): the platform says yes, the entry says "已拒绝" (grey).
  ClickInBarrage(kRefuseItem0);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return platform_->CountJournal("/connectmic/respondCon") == 1; }));
  // Now uid 2 is below it: make the open one the top by clicking the second row's agree.
  const QPoint agree_item1 = kAgreeItem0 + QPoint(0, 60);

  // Not ready: the camera prompt; Cancel; nothing handed over.
  ClickInBarrage(agree_item1);
  const win::HWND prompt = WaitForPrompt();
  ASSERT_NE(prompt, 0u);
  qrtest::Screenshot(qrtest::WindowRect(prompt), "co_streaming_camera_prompt");
  ClickBoxButton(prompt, true);
  ASSERT_TRUE(qrtest::WaitUntil([] { return win::FindWindow("RERozivud", "提示") == 0; }));
  EXPECT_EQ(Received(41031, 2), 0);
  EXPECT_EQ(Received(4031, 0), 0);  // Cancel posts nothing
  EXPECT_TRUE(broadcaster_->Entries("invitation").empty());

  // Ready: handed over.
  broadcaster_->Step(R"({"readiness":0})");
  ClickInBarrage(agree_item1);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return Received(41031, 2) == 1; }));
  const std::vector<Json::Value> handed = broadcaster_->Entries("invitation");
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0]["uid"].asString(), "2");
  EXPECT_EQ(handed[0]["cid"].asString(), "52");
  EXPECT_EQ(handed[0]["verify_key"].asString(), "12");

  // Invitation 4 arrives while connecting: dropped, no notice (the chat line after it shows).
  ASSERT_TRUE(qrtest::WaitUntil([&] { return ChatLog().find("邀请之后的弹幕") != std::string::npos; }, 30s));
  EXPECT_EQ(Count(ChatLog(), "向你发起连麦请求"), 3);

  // The connecting entry (row 1) turns red when broadcaster-sim reports a failure.
  const auto row1 = [&](const char* name) {
    const QImage image = qrtest::Screenshot(kTipItem0.translated(Barrage().topLeft() + QPoint(0, 60)), name);
    Colours c;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor p = image.pixelColor(x, y);
        c.green += p.green() > 170 && p.red() > 70 && p.red() < 160 && p.blue() < 110;
        c.red += p.red() > 130 && p.green() < 80 && p.blue() < 80;
      }
    return c;
  };
  ASSERT_TRUE(qrtest::WaitUntil([&] { return row1("co_streaming_connecting").green > 20; }));
  broadcaster_->Step(R"({"post":9035})");
  ASSERT_TRUE(qrtest::WaitUntil([&] {
    const Colours c = row1("co_streaming_failed");
    return c.red > 20 && c.green == 0;
  }));
  const Colours refused = TipColours(Barrage(), "co_streaming_refused");  // row 0: grey "已拒绝"
  EXPECT_EQ(refused.green + refused.red, 0);
  qrtest::Screenshot(Barrage(), "co_streaming_e2e_after");
}

// Hidden by the broadcaster program (3030, lParam 0): 41038 once for the first
// invitation only; a connection, then its end in the own room (no 41033) and in another
// (41033).
TEST_F(CoStreamingE2eTest, HiddenWindowNoticeOnceAndConnectionEnds) {
  const auto state = [](const char* type, const char* cid, int after_ms) {
    return R"({"after_ms":)" + std::to_string(after_ms) + R"(,"body":{"code":"400003","conMic":{"conMic":{"micType":")" +
           type + R"("},"channel":{"cid":")" + cid + R"("},"user":{"name":"阿花"}}}})";
  };
  StartSims({Speak("开始了", 300), Invite("1", "11", "5", 4000), Invite("2", "12", "5", 200),
             state("20000", "52", 300), state("20002", "123", 300), state("20002", "52", 300),
             Speak("结束了", 300)});
  StartAssistant();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return ChatLog().find("开始了") != std::string::npos; }, 20s));
  broadcaster_->Step(R"({"post":3030,"lparam":0})");
  const unsigned long xwindow = qrtest::XWindowByTitle("barrageWindow");
  ASSERT_TRUE(qrtest::WaitUntil([&] { return !qrtest::XWindowViewable(xwindow); }));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return ChatLog().find("结束了") != std::string::npos; }, 30s)) << ChatLog();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return Received(41033, 0) == 1; }));
  EXPECT_EQ(Received(41038, 0), 1);
  EXPECT_EQ(Received(41031, 1), 1);
  EXPECT_EQ(Count(ChatLog(), "阿花已与你建立连麦，和TA聊得开心！"), 1);
}

// A PK from start to end: 7024 (10) at the start, the pane mid-countdown, ClosePK when
// its seconds are up, the result box over the punishment countdown, ClosePunishTime,
// 7024 (11) at the end; the peer's refusal of the streamer's own PK: 7024 (9).
TEST_F(CoStreamingE2eTest, PkFromStartToTheEndOfItsPunishment) {
  StartSims({R"({"after_ms":300,"body":{"code":"600002","conMicPK":{"conMic":{"micType":"40001","response":"-1"}}}})",
             R"({"after_ms":200,"body":{"code":"400004","conMicPK":{"anchorPK":{"micType":"40000","response":"1",)"
             R"("time":"4","other_cid":"789","pk_order":"pk-e2e"},"user":{"name":"对面的主播"}}}})",
             R"({"after_ms":500,"body":{"code":"400005","conMicPKGift":{"giftPK":{"cid":"789","fans":"12345"}}}})",
             R"({"after_ms":9000,"body":{"code":"400006","conMicPKClose":{"giftPKClose":{"main_cid":"789",)"
             R"("main_score":"3","sub_score":"8","punishTime":"3"}}}})",
             R"({"after_ms":6000,"body":{"code":"400007","conMicPKPunishClose":{"pushPKPunish":{"end":"1"}}}})"});
  StartAssistant();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return Received(7024, 10) == 1; }, 20s));
  EXPECT_EQ(Received(7024, 9), 1);
  PumpUntil([] { return false; }, 1500ms);
  qrtest::Screenshot(Barrage(), "pk_e2e_countdown");
  ASSERT_TRUE(qrtest::WaitUntil(
      [&] { return !qrtest::JournalRequests(platform_->journal_path(), "/anchorPK/closePK").empty(); }, 15s));
  const win::HWND result = WaitForPrompt(15s);
  ASSERT_NE(result, 0u);
  qrtest::Screenshot(qrtest::WindowRect(result), "pk_e2e_result");
  // The punishment countdown runs under the open box and closes the punishment.
  ASSERT_TRUE(qrtest::WaitUntil(
      [&] { return !qrtest::JournalRequests(platform_->journal_path(), "/anchorPK/closePunishTime").empty(); }, 10s));
  ClickBoxButton(result, false);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return Received(7024, 11) == 1; }, 15s));
  EXPECT_EQ(qrtest::JournalRequests(platform_->journal_path(), "/anchorPK/closePK").size(), 1u);
  const std::vector<Json::Value> close = qrtest::JournalRequests(platform_->journal_path(), "/anchorPK/closePunishTime");
  ASSERT_EQ(close.size(), 1u);
  EXPECT_EQ(qrtest::PairValue(close[0]["query"], "orderid"), "pk-e2e");
  EXPECT_EQ(qrtest::PairValue(close[0]["query"], "sub_cid"), "789");
  EXPECT_EQ(close[0]["signature"].asString(), "ok");
}

// The PK invitation dialog: no click for 10 s closes it without a request; a withdrawal
// closes the next; agreeing with the mouse answers the platform and shows its message.
TEST_F(CoStreamingE2eTest, PkInvitationDialogTimesOutIsWithdrawnAndAgreed) {
  const auto invite = [](const char* name, int after_ms) {
    return R"({"after_ms":)" + std::to_string(after_ms) +
           R"(,"body":{"code":"600002","conMicPK":{"conMic":{"micType":"30000","pk_order":"pk-1","time":"5",)"
           R"("type":"3","giftname":"玫瑰"},"user":{"uid":"31","name":")" + name + R"("}}}})";
  };
  StartSims({invite("甲", 300), invite("乙", 12500),
             R"({"after_ms":1500,"body":{"code":"600002","conMicPK":{"conMic":{"micType":"30001"}}}})",
             invite("丙", 1500)});
  StartAssistant();
  const auto dialog = [] { return win::FindWindow("RERozivud", "PKWindow"); };
  ASSERT_TRUE(qrtest::WaitUntil([&] { return dialog() != 0; }, 20s));
  const QRect rect = qrtest::WindowRect(dialog());
  EXPECT_EQ(rect.size(), QSize(331, 165));
  qrtest::Screenshot(rect, "pk_invitation_dialog");
  // Its 10 seconds run out.
  const auto opened = std::chrono::steady_clock::now();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return dialog() == 0; }, 15s));
  EXPECT_GE(std::chrono::steady_clock::now() - opened, 8s);
  // 乙 comes and is withdrawn.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return dialog() != 0; }, 10s));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return dialog() == 0; }, 10s));
  // 丙: agree with the mouse; the platform's message follows in a box.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return dialog() != 0; }, 10s));
  const QRect third = qrtest::WindowRect(dialog());
  const unsigned long xwindow = qrtest::XWindowByTitle("PKWindow");
  ASSERT_TRUE(qrtest::WaitUntil([&] { return qrtest::XWindowViewable(xwindow); }));
  qrtest::ClickAt(third.topLeft() + QPoint(third.width() / 2 - 55, third.height() - 29));
  const win::HWND box = WaitForPrompt();
  ASSERT_NE(box, 0u);
  ClickBoxButton(box, false);
  const std::vector<Json::Value> answers = qrtest::JournalRequests(platform_->journal_path(), "/anchorPK/respondPK");
  ASSERT_EQ(answers.size(), 1u);  // the timed-out and the withdrawn ones sent nothing
  EXPECT_EQ(qrtest::PairValue(answers[0]["query"], "response"), "1");
  EXPECT_EQ(qrtest::PairValue(answers[0]["query"], "main_uid"), "31");
  EXPECT_EQ(answers[0]["signature"].asString(), "ok");
}

}  // namespace
