// The barrage window's co-streaming list, PK invitation dialog and PK pane in this
// process (offscreen), fed by the real chat core from platform-sim where a body is
// needed: item views in every state, the tab mark, accepting with and without the
// broadcaster program, the PK countdowns (the first seconds in real time, the rest by
// driving the timer), the result box, the restore and the dialog's replacement.
// Screenshots go to <build>/screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>

#include "common/controls/tab_ctrl1.h"
#include "common/dui/app.h"
#include "common/dui/host_dialog.h"
#include "common/dui/list_view.h"
#include "common/dui/split_wnd.h"
#include "common/win/message_loop.h"
#include "common/win/shared_block.h"
#include "common/win/text.h"
#include "qrtvassit/broadcaster/co_streaming_messages.h"
#include "qrtvassit/shell/run_mode.h"
#include "qrtvassit/shell/settings_store.h"
#include "qrtvassit/windows/assistant_toolkit.h"
#include "qrtvassit/windows/barrage_wnd.h"
#include "qrtvassit/windows/lian_mai_adapter.h"
#include "qrtvassit/windows/tipwnd.h"
#include "support/test_env.h"
#include "tests/common/dui/dui_fixture.h"
#include "tools/platform-sim/sim_process.h"

using namespace qr;
using namespace std::chrono_literals;
using broadcaster::LianMaiItem;

namespace {

using duitest::PumpUntil;

void Settle() {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::string Screenshots() {
  const std::string dir = qrtest::BuildDir() + "/screenshots";
  std::filesystem::create_directories(dir);
  return dir;
}

// Modal boxes and dialogs run nested loops inside a message handler, so the test acts
// on them from a timer: every 20 ms the first pending step whose condition holds runs.
class Script {
 public:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (next_ < steps_.size() && steps_[next_].ready()) steps_[next_++].act();
    });
    timer_.start(20);
  }
  bool done() const { return next_ == steps_.size(); }
  size_t next() const { return next_; }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  QTimer timer_;
};

// The open message box (a dialog with "msgtext"), or nullptr.
dui::SHostDialog* MessageBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = dynamic_cast<dui::SHostDialog*>(widget);
    if (dialog && dialog->isVisible() && dialog->FindChildByName(QStringLiteral("msgtext"))) return dialog;
  }
  return nullptr;
}

QString BoxText(dui::SHostDialog* box) { return box->FindChildByName(QStringLiteral("msgtext"))->GetWindowText(); }

// A window of this process in the broadcaster program's place: answers the readiness
// query with `readiness` and records every post.
class BroadcasterWindow {
 public:
  explicit BroadcasterWindow(win::LRESULT readiness) {
    thread_.Invoke([this, readiness] {
      win::WindowDefinition definition;
      definition.class_name = "OBSWindowClass";
      definition.title = "QuorinToolWnd";
      definition.dispatcher = thread_.loop();
      definition.handler = [this, readiness](uint32_t msg, win::WPARAM wparam, win::LPARAM) -> win::LRESULT {
        if (msg == 41032) return readiness;
        if (msg < win::WM_USER) return 0;
        std::lock_guard guard(lock_);
        posts_.emplace_back(msg, wparam);
        return 0;
      };
      hwnd_ = win::RegisterWindow(std::move(definition));
    });
  }
  ~BroadcasterWindow() {
    thread_.Invoke([this] { win::UnregisterWindow(hwnd_); });
  }
  int Count(uint32_t msg, win::WPARAM wparam) {
    std::lock_guard guard(lock_);
    int n = 0;
    for (const auto& p : posts_) n += p.first == msg && p.second == wparam;
    return n;
  }

 private:
  win::MessageLoopThread thread_;
  win::HWND hwnd_ = 0;
  std::mutex lock_;
  std::vector<std::pair<uint32_t, win::WPARAM>> posts_;
};

class CoStreamingWindowTest : public ::testing::Test {
 protected:
  // Standalone mode on room 123; without a simulator the push worker finds nothing.
  void Open(const std::vector<std::string>& sim_args = {}, bool with_sim = false) {
    if (with_sim) {
      sim_ = std::make_unique<qrtest::SimProcess>(sim_args);
      ASSERT_TRUE(sim_->started());
    } else {
      no_api_ = std::make_unique<qrtest::ScopedEnv>("QRBA_API_HOST", "127.0.0.1:1");
      no_web_ = std::make_unique<qrtest::ScopedEnv>("QRBA_WEB_HOST", "127.0.0.1:1");
    }
    qrba::SetLoginRoomNumber(123);
    qrba::InitSettingsFile(home_ / "data", qrba::kSettingsFileName);
    qrba::RegisterAssistantClasses(app_);
    ASSERT_TRUE(qrba::AddAssistantResources(app_));
    window_ = std::make_unique<qrba::CBarrage>();
    ASSERT_TRUE(window_->Create());
    window_->ShowWindow(dui::SW_SHOWNORMAL);
    Settle();
    list_ = window_->FindChildByName2<dui::SListView>(QStringLiteral("lianmai_list"));
    tab_ = window_->FindChildByName2<controls::STabCtrl1>(QStringLiteral("lianmai_tab"));
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(tab_, nullptr);
  }

  void Invite(const std::string& uid, const std::string& name) {
    LianMaiItem item;
    item.uid = uid;
    item.cid = "5" + uid;
    item.verify_key = "9" + uid;
    item.name = win::Utf8ToUtf16(name);
    item.popularity = u"1.00万";
    broadcaster::InvitationMessage::Send(window_->GetHwnd(), 0, item);
  }
  void Change(broadcaster::StateChange kind, int32_t index) {
    broadcaster::StateChangeMessage::Send(window_->GetHwnd(), static_cast<win::WPARAM>(kind), index);
  }
  std::string Status(int index) {
    LianMaiItem item;
    window_->LianMaiAdapter()->list().Get(index, item);
    return win::Utf16ToUtf8(item.status_text);
  }
  dui::SWindow* ItemControl(int index, const char* name) {
    dui::SItemPanel* panel = list_->GetItemPanel(index);
    return panel ? panel->FindChildByName(QString::fromLatin1(name)) : nullptr;
  }
  void Click(dui::SWindow* control) {
    ASSERT_NE(control, nullptr);
    dui::SEvent event(dui::EventType::kClick);
    event.sender = control;
    event.name = control->GetName();
    control->FireEvent(event);
  }
  QString Text(const char* name) { return window_->FindChildByName(QString::fromLatin1(name))->GetWindowText(); }

  qrtest::ScopedHome home_;
  std::unique_ptr<qrtest::ScopedEnv> no_api_, no_web_;
  std::unique_ptr<qrtest::SimProcess> sim_;
  dui::SApplication app_{QString::fromLatin1(qrba::kAssistantHostClass)};
  std::unique_ptr<qrba::CBarrage> window_;
  dui::SListView* list_ = nullptr;
  controls::STabCtrl1* tab_ = nullptr;
};

TEST_F(CoStreamingWindowTest, ItemViewsInEveryStateAndTheTabMark) {
  Open();
  const char* names[] = {"待处理的主播", "连麦建立中", "连麦成功", "已拒绝", "连麦已断开", "请求已失效", "已取消", "连麦失败"};
  for (int i = 7; i >= 0; --i) Invite(std::to_string(i + 1), names[i]);
  EXPECT_TRUE(tab_->IsDotOn());  // arrived while the chat page showed
  auto& list = window_->LianMaiAdapter()->list();
  const std::u16string_view statuses[] = {broadcaster::kStatusConnecting, broadcaster::kStatusConnected,
                                          broadcaster::kStatusRefused,    broadcaster::kStatusDisconnected,
                                          broadcaster::kStatusExpired,    broadcaster::kStatusCancelled,
                                          broadcaster::kStatusFailed};
  for (int i = 0; i < 7; ++i) list.SetItemStatus(i + 1, statuses[i]);
  Change(broadcaster::StateChange::kRefused, 99);  // out of range: nothing, but the view binds again
  tab_->SetCurSel(1);
  Settle();
  EXPECT_TRUE(tab_->IsDotOn());  // kept (and not drawn) while the list itself shows

  ASSERT_NE(ItemControl(0, "LM_BtnAgree"), nullptr);
  EXPECT_TRUE(ItemControl(0, "LM_BtnAgree")->IsVisibleSelf());
  EXPECT_TRUE(ItemControl(0, "LM_BtnRfuse")->IsVisibleSelf());
  EXPECT_FALSE(ItemControl(0, "LM_Tip")->IsVisibleSelf());
  EXPECT_EQ(ItemControl(0, "LM_AnchorName")->GetWindowText(), u"待处理的主播");
  EXPECT_EQ(ItemControl(0, "LM_Popularity")->GetWindowText(), u"1.00万");
  const char* colours[] = {"#77f12d", "#77f12d", "#54575c", "#54575c", "#b82525", "#b82525", "#b82525"};
  for (int i = 1; i <= 7; ++i) {
    dui::SWindow* tip = ItemControl(i, "LM_Tip");
    ASSERT_NE(tip, nullptr) << i;
    EXPECT_TRUE(tip->IsVisibleSelf()) << i;
    EXPECT_EQ(tip->GetWindowText(), QString::fromUtf8(names[i])) << i;
    EXPECT_EQ(tip->GetTextColor(0).name(), QString::fromLatin1(colours[i - 1])) << i;
    EXPECT_FALSE(ItemControl(i, "LM_BtnAgree")->IsVisibleSelf()) << i;
  }
  window_->grab().save(QString::fromStdString(Screenshots() + "/co_streaming_list.png"));

  // Back to the chat page: the mark goes; an invitation while the list shows sets none.
  tab_->SetCurSel(0);
  EXPECT_FALSE(tab_->IsDotOn());
  tab_->SetCurSel(1);
  Invite("20", "新来的");
  tab_->SetCurSel(0);
  EXPECT_FALSE(tab_->IsDotOn());
}

// Accepting: without the broadcaster program the entry connects and the others expire;
// 9036 connects it, and a later 9035 finds nothing connecting (the end to end test
// shows 9035 failing a connecting entry).
TEST_F(CoStreamingWindowTest, AcceptWithoutTheBroadcasterThenItsOutcome) {
  Open();
  for (const char* uid : {"1", "2", "3"}) Invite(uid, std::string("主播") + uid);
  Change(broadcaster::StateChange::kRefused, 2);
  tab_->SetCurSel(1);
  Settle();
  Click(ItemControl(1, "LM_BtnAgree"));
  EXPECT_EQ(Status(0), "请求已失效");
  EXPECT_EQ(Status(1), "连麦建立中");
  EXPECT_EQ(Status(2), "已拒绝");  // closed entries keep their text
  window_->SendMessage(qrba::kMsgCoStreamingSucceeded);
  EXPECT_EQ(Status(1), "连麦成功");
  window_->SendMessage(qrba::kMsgCoStreamingFailed);  // nothing connects any more
  EXPECT_EQ(Status(1), "连麦成功");
}

// With the broadcaster program: answer 2 stops the acceptance (nothing written, no
// 41031); ready, the invitation goes into its block and 41031 (2) is posted.
TEST_F(CoStreamingWindowTest, AcceptAsksTheBroadcasterFirst) {
  Open();
  std::unique_ptr<win::SharedBlock> block = win::SharedBlock::OpenOrCreate("QRLiveInfoShareData", 2860);
  ASSERT_NE(block, nullptr);
  Invite("31", "主播31");
  tab_->SetCurSel(1);
  Settle();
  const auto field = [&](size_t offset) { return std::string(static_cast<const char*>(block->data()) + offset); };
  {
    BroadcasterWindow camera_missing(2);
    Click(ItemControl(0, "LM_BtnAgree"));
    QString prompt;
    Script cancel({{[] { return MessageBox() != nullptr; },
                    [&] {
                      prompt = BoxText(MessageBox());
                      MessageBox()->EndDialog(dui::IDCANCEL);
                    }}});
    ASSERT_TRUE(PumpUntil([&] { return cancel.done(); }));
    EXPECT_EQ(prompt, u"你还未完成摄像头设置，是否完成摄像头设置？");
    EXPECT_EQ(Status(0), "");
    EXPECT_EQ(field(2080), "");
    EXPECT_EQ(camera_missing.Count(41031, 2), 0);
  }
  BroadcasterWindow ready(0);
  Click(ItemControl(0, "LM_BtnAgree"));
  EXPECT_EQ(Status(0), "连麦建立中");
  EXPECT_EQ(field(2080), "31");
  EXPECT_EQ(field(2340), "531");
  EXPECT_EQ(field(2600), "931");
  EXPECT_TRUE(qrtest::WaitUntil([&] { return ready.Count(41031, 2) == 1; }));
}

// A PK through the real core: the start countdown in real time, the PK countdown
// driven to its end (one ClosePK), the scores, the result box over the running
// punishment countdown, and a co-streaming end hiding the pane.
TEST_F(CoStreamingWindowTest, PkPaneCountsDownAndClosesOnce) {
  qrtest::TempDir files;
  const std::string scenario = qrtest::WriteScenario(
      files, {R"({"after_ms":300,"body":{"code":"400004","conMicPK":{"anchorPK":{"micType":"40000","response":"1",)"
              R"("time":"300","other_cid":"789","pk_order":"pk-5"},"user":{"name":"对面的主播","uid":"9"}}}})"});
  Open({"--scenario", scenario, "--scenario-once"}, true);
  auto* split = window_->FindChildByName2<dui::SSplitWnd>(QStringLiteral("split_row"));
  ASSERT_TRUE(PumpUntil([&] { return Text("text_timerPK") == u"PK开始倒计时03"; }, 20s));
  EXPECT_TRUE(split->GetPane(2)->IsVisibleSelf());
  EXPECT_EQ(Text("text_anch2"), u"对面的主播");
  EXPECT_EQ(Text("text_score1"), u"0");
  std::vector<QString> seen;
  ASSERT_TRUE(PumpUntil(
      [&] {
        const QString text = Text("text_timerPK");
        if (seen.empty() || seen.back() != text) seen.push_back(text);
        return text == u"倒计时04:59";
      },
      8s));
  QStringList shown;
  for (const QString& text : seen) shown << text;
  EXPECT_EQ(shown.join(u',').toStdString(), "PK开始倒计时03,PK开始倒计时02,PK开始倒计时01,倒计时04:59");
  window_->grab().save(QString::fromStdString(Screenshots() + "/pk_pane_countdown.png"));

  int ticks = 0;
  while (Text("text_timerPK") != u"倒计时00:00" && ticks < 400) {
    window_->SendMessage(win::WM_TIMER, qrba::kTimerPkCountdown);
    ++ticks;
  }
  EXPECT_LE(ticks, 299);  // the real timer may have ticked meanwhile
  EXPECT_TRUE(PumpUntil([&] { return sim_->CountJournal("/anchorPK/closePK") == 1; }));
  PumpUntil([] { return false; }, 1500ms);  // no second close from a stray tick
  EXPECT_EQ(sim_->CountJournal("/anchorPK/closePK"), 1);
  EXPECT_EQ(Text("text_timerPK"), u"倒计时00:00");
}

// A second PK start while the first PK counts: the old countdown stops, the new one
// counts 03, 02, 01 and its full length without the old one showing in between.
TEST_F(CoStreamingWindowTest, ANewPkStartReplacesTheRunningCountdown) {
  qrtest::TempDir files;
  const auto start = [](int after_ms) {
    return R"({"after_ms":)" + std::to_string(after_ms) +
           R"(,"body":{"code":"400004","conMicPK":{"anchorPK":{"micType":"40000","response":"1",)"
           R"("time":"300","other_cid":"789","pk_order":"pk-5"},"user":{"name":"对面的主播"}}}})";
  };
  const std::string scenario = qrtest::WriteScenario(files, {start(200), start(5000)});
  Open({"--scenario", scenario, "--scenario-once"}, true);
  ASSERT_TRUE(PumpUntil([&] { return Text("text_timerPK") == u"倒计时04:59"; }, 20s));
  ASSERT_TRUE(PumpUntil([&] { return Text("text_timerPK") == u"PK开始倒计时03"; }, 10s));
  QStringList seen;
  ASSERT_TRUE(PumpUntil(
      [&] {
        const QString text = Text("text_timerPK");
        if (seen.isEmpty() || seen.back() != text) seen << text;
        return text == u"倒计时04:59";
      },
      8s));
  EXPECT_EQ(seen.join(u',').toStdString(), "PK开始倒计时03,PK开始倒计时02,PK开始倒计时01,倒计时04:59");
}

TEST_F(CoStreamingWindowTest, ScoresResultBoxAndPunishmentThenTheEnd) {
  qrtest::TempDir files;
  const std::string scenario = qrtest::WriteScenario(
      files,
      {R"({"after_ms":200,"body":{"code":"400004","conMicPK":{"anchorPK":{"micType":"40000","response":"1",)"
       R"("time":"60","other_cid":"789","pk_order":"pk-6"},"user":{"name":"对面"}}}})",
       R"({"after_ms":100,"body":{"code":"400005","conMicPKGift":{"giftPK":{"cid":"123","fans":"9999"}}}})",
       R"({"after_ms":100,"body":{"code":"400005","conMicPKGift":{"giftPK":{"cid":"789","fans":"12345"}}}})",
       R"({"after_ms":300,"body":{"code":"400006","conMicPKClose":{"giftPKClose":{"main_cid":"123","sub_cid":"789",)"
       R"("main_score":"5","sub_score":"5","punishTime":"120"}}}})"});
  Open({"--scenario", scenario, "--scenario-once"}, true);
  QString box_text;
  QString timer_under_box;
  Script script({{[] { return MessageBox() != nullptr; },
                  [&] {
                    box_text = BoxText(MessageBox());
                    timer_under_box = Text("text_timerPK");
                    MessageBox()->EndDialog(dui::IDOK);
                  }}});
  ASSERT_TRUE(PumpUntil([&] { return script.done(); }, 20s));
  EXPECT_EQ(box_text, u"我的天，这是一场平局！");
  EXPECT_EQ(timer_under_box, u"惩罚倒计时01:59");
  EXPECT_EQ(Text("text_score1"), u"9999");
  EXPECT_EQ(Text("text_score2"), u"1.23万");

  // A co-streaming end hides the pane and stops the countdowns.
  window_->SendMessage(qrba::kMsgPkEnd);
  auto* split = window_->FindChildByName2<dui::SSplitWnd>(QStringLiteral("split_row"));
  EXPECT_FALSE(split->GetPane(2)->IsVisibleSelf());
  const QString stopped = Text("text_timerPK");
  PumpUntil([] { return false; }, 1500ms);
  EXPECT_EQ(Text("text_timerPK"), stopped);
}

// Restore: a PK over by the clock closes at once and shows 00:00; one that begins in a
// second counts 01 and hands over to the PK countdown.
TEST_F(CoStreamingWindowTest, RestoreShowsThePkTheSimulatorReports) {
  qrtest::TempDir files;
  const std::string answers = files / "answers.json";
  qrtest::WriteFileText(answers, R"({"/channels/getConmicInfo":{"body":{"status":1,"data":{"is_pk":1,
      "current":{"status":"1","nickname":"主播小Q","pk_order":"pk-8","time":300,"punishTime":60,
                 "other_cid":"789","fans":5,"updateTime":"{now-1000}"},
      "other":{"nickname":"老对手","fans":12345}}}}})");
  Open({"--answers", answers}, true);
  ASSERT_TRUE(PumpUntil([&] { return sim_->CountJournal("/anchorPK/closePK") == 1; }, 20s));
  EXPECT_EQ(Text("text_timerPK"), u"倒计时00:00");
  EXPECT_EQ(Text("text_anch2"), u"老对手");
  EXPECT_EQ(Text("text_score2"), u"12345");  // restored scores are plain numbers
}

TEST_F(CoStreamingWindowTest, RestoreOfAPkAboutToBegin) {
  qrtest::TempDir files;
  const std::string answers = files / "answers.json";
  qrtest::WriteFileText(answers, R"({"/channels/getConmicInfo":{"body":{"status":1,"data":{"is_pk":1,
      "current":{"status":"1","time":300,"updateTime":"{now-1}"},"other":{}}}}})");
  Open({"--answers", answers}, true);
  std::vector<QString> seen;
  ASSERT_TRUE(PumpUntil(
      [&] {
        const QString text = Text("text_timerPK");
        if (!text.isEmpty() && (seen.empty() || seen.back() != text)) seen.push_back(text);
        return text.startsWith(u"倒计时");
      },
      20s));
  ASSERT_GE(seen.size(), 2u);
  // The clock may have moved on by a second before the answer came.
  EXPECT_TRUE(seen.front() == u"PK开始倒计时01" || seen.front() == u"PK开始倒计时00") << seen.front().toStdString();
  EXPECT_TRUE(seen.back() == u"倒计时04:59") << seen.back().toStdString();
}

std::unique_ptr<broadcaster::PKInvitation> PkInvitation(const char* name, const char* uid) {
  auto invitation = std::make_unique<broadcaster::PKInvitation>();
  invitation->name = win::Utf8ToUtf16(name);
  invitation->uid = uid;
  invitation->pk_order = std::string("order-") + uid;
  invitation->tip = u"向你发起时长为5分钟的单一礼物玫瑰PK。";
  return invitation;
}

// The dialog: a second invitation replaces the first unanswered (only the second is
// found), the timer closes it without a request, agree sends one and shows the
// platform's message once; refuse with an empty message shows no box.
TEST_F(CoStreamingWindowTest, PkInvitationDialogAnswersReplacementAndTimeout) {
  qrtest::TempDir files;
  const std::string answers = files / "answers.json";
  qrtest::WriteFileText(answers, R"({"/anchorPK/respondPK":[
      {"when":{"response":"1"},"body":{"status":1,"message":"已接受PK邀请"}},
      {"body":{"status":1,"message":""}}]})");
  Open({"--answers", answers}, true);
  const win::HWND barrage = window_->GetHwnd();
  const auto dialog_name = [&] {
    qrba::CPKAgreeWnd* dialog = window_->OpenPkDialog();
    return dialog ? dialog->FindChildByName(QStringLiteral("PK_AnchorName"))->GetWindowText() : QString();
  };
  const auto found = [] { return win::FindWindow("RERozivud", "PKWindow"); };
  win::HWND first = 0;
  QString tip;
  std::vector<QString> boxes;
  Script script({
      {[&] { return dialog_name() == u"甲"; },
       [&] {
         first = found();
         tip = window_->OpenPkDialog()->FindChildByName(QStringLiteral("PK_Tip"))->GetWindowText();
         broadcaster::PkInvitationMessage::Post(barrage, 0, PkInvitation("乙", "2"));
       }},
      {[&] { return dialog_name() == u"乙"; },
       [&] {
         EXPECT_NE(found(), first);  // only the second is found
         EXPECT_FALSE(win::IsWindow(first));
         win::SendMessage(found(), win::WM_TIMER, qrba::CPKAgreeWnd::kTimerAnswerTime, 0);  // its 10 s are up
       }},
      {[&] { return found() == 0; },
       [&] { broadcaster::PkInvitationMessage::Post(barrage, 0, PkInvitation("丙", "3")); }},
      {[&] { return dialog_name() == u"丙"; },
       [&] { window_->OpenPkDialog()->FindChildByName(QStringLiteral("PK_BtnAgree"))->setFocus(); }},
      {[&] { return true; },
       [&] {
         dui::SWindow* agree = window_->OpenPkDialog()->FindChildByName(QStringLiteral("PK_BtnAgree"));
         dui::SEvent click(dui::EventType::kClick);
         click.sender = agree;
         click.name = agree->GetName();
         agree->FireEvent(click);
       }},
      {[&] { return MessageBox() != nullptr; },
       [&] {
         boxes.push_back(BoxText(MessageBox()));
         MessageBox()->EndDialog(dui::IDOK);
         broadcaster::PkInvitationMessage::Post(barrage, 0, PkInvitation("丁", "4"));
       }},
      {[&] { return dialog_name() == u"丁"; },
       [&] {
         dui::SWindow* refuse = window_->OpenPkDialog()->FindChildByName(QStringLiteral("PK_BtnRfuse"));
         dui::SEvent click(dui::EventType::kClick);
         click.sender = refuse;
         click.name = refuse->GetName();
         refuse->FireEvent(click);
       }},
  });
  broadcaster::PkInvitationMessage::Post(barrage, 0, PkInvitation("甲", "1"));
  ASSERT_TRUE(PumpUntil([&] { return script.done() && found() == 0; }, 30s)) << "step " << script.next();
  PumpUntil([] { return MessageBox() != nullptr; }, 500ms);
  EXPECT_EQ(MessageBox(), nullptr);  // the refusal's empty message shows nothing
  EXPECT_EQ(tip, u"向你发起时长为5分钟的单一礼物玫瑰PK。");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], u"已接受PK邀请");

  const std::vector<Json::Value> requests = qrtest::JournalRequests(sim_->journal_path(), "/anchorPK/respondPK");
  ASSERT_EQ(requests.size(), 2u);  // the replaced and the timed-out ones sent nothing
  EXPECT_EQ(qrtest::PairValue(requests[0]["query"], "response"), "1");
  EXPECT_EQ(qrtest::PairValue(requests[0]["query"], "main_uid"), "3");
  EXPECT_EQ(qrtest::PairValue(requests[0]["query"], "orderid"), "order-3");
  EXPECT_EQ(qrtest::PairValue(requests[0]["query"], "uid"), "702");  // no "uid" setting
  EXPECT_EQ(qrtest::PairValue(requests[1]["query"], "response"), "-1");
  EXPECT_EQ(requests[0]["signature"].asString(), "ok");
}

}  // namespace
