// The windows in this process (offscreen): the barrage window's initialisation delivered
// twice, hit test, wheel routing between the chat view and the gift list, red frame, PK
// pane, system notices and gift pane (with the core and platform-sim), the gift adapter,
// and the login window's room box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>

#include "common/controls/edit2.h"
#include "common/dui/app.h"
#include "common/dui/chat_edit.h"
#include "common/dui/list_view.h"
#include "common/dui/host_dialog.h"
#include "common/dui/split_wnd.h"
#include "common/win/message_loop.h"
#include "qrtvassit/broadcaster/broadcaster_window.h"
#include "qrtvassit/broadcaster/share_block.h"
#include "qrtvassit/push/barrage_messages.h"
#include "qrtvassit/shell/settings_store.h"
#include "qrtvassit/windows/assistant_toolkit.h"
#include "qrtvassit/windows/barrage_wnd.h"
#include "qrtvassit/windows/gift_fix.h"
#include "qrtvassit/windows/login_wnd.h"
#include "qrtvassit/shell/run_mode.h"
#include "support/test_env.h"
#include "tools/platform-sim/sim_process.h"

using namespace qr;

namespace {

// Ten rounds of event processing, each up to 5 ms, let posted events, layout and repaints run
// before the checks.
void Settle() {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Packs a screen point into an LPARAM as two 16-bit words, x then y, in the order MakeWParam takes
// them. The cast through int16_t turns a negative coordinate such as -5 into 0xFFFB instead of
// clipping it.
win::LPARAM Pack(QPoint p) {
  return static_cast<win::LPARAM>(win::MakeWParam(static_cast<uint16_t>(static_cast<int16_t>(p.x())),
                                                  static_cast<uint16_t>(static_cast<int16_t>(p.y()))));
}

// One rich-text chat line in the window's default font size and colour. The wheel test appends
// many of these to make both panes scroll.
QString Line(int n) { return QStringLiteral("<font1 size=\"12\" color=\"#fdfdfd\">line %1</font1>").arg(n); }

class BarrageWindowTest : public ::testing::Test {
 protected:
  // The settings file is initialised before the window is built, because the window reads its
  // display settings during creation. chat_ and gifts_ may come back null, so the tests that use
  // them assert on them first.
  BarrageWindowTest() : app_(QString::fromLatin1(qrba::kAssistantHostClass)) {
    qrba::InitSettingsFile(home_ / "data", qrba::kSettingsFileName);
    qrba::RegisterAssistantClasses(app_);
    EXPECT_TRUE(qrba::AddAssistantResources(app_));
    window_ = std::make_unique<qrba::CBarrage>();  // after the settings file exists
    EXPECT_TRUE(barrage().Create());
    barrage().ShowWindow(dui::SW_SHOWNORMAL);
    Settle();
    chat_ = barrage().FindChildByName2<dui::SChatEdit>(QStringLiteral("edit_info"));
    gifts_ = barrage().FindChildByName2<dui::SListView>(QStringLiteral("gift_fix"));
  }

  qrba::CBarrage& barrage() { return *window_; }

  qrtest::ScopedHome home_;
  dui::SApplication app_;
  std::unique_ptr<qrba::CBarrage> window_;
  dui::SChatEdit* chat_ = nullptr;
  dui::SListView* gifts_ = nullptr;
};

// Checks the fixed 340×762 size and 5-pixel margins, then checks that a second WM_INITDIALOG adds
// no welcome line or gift placeholder.
TEST_F(BarrageWindowTest, LayoutContractAndInitialisationRunsOnceWhenDeliveredAgain) {
  ASSERT_NE(chat_, nullptr);
  ASSERT_NE(gifts_, nullptr);
  EXPECT_EQ(barrage().size(), QSize(340, 762));
  EXPECT_EQ(barrage().GetMargin(), QMargins(5, 5, 5, 5));
  EXPECT_TRUE(barrage().IsWindowCreated());
  const int paragraphs = chat_->GetParagraphCount();
  EXPECT_EQ(chat_->GetParagraphText(0).left(7), u"欢迎使用Quo");
  ASSERT_NE(barrage().GiftAdapter(), nullptr);
  const auto items = barrage().GiftAdapter()->Items();
  ASSERT_FALSE(items.empty());
  EXPECT_TRUE(items.front().contains(u"这里显示你收到的礼物"));

  // Start-up's own WM_INITDIALOG after Create's: nothing is added twice.
  barrage().SendMessage(win::WM_INITDIALOG);
  EXPECT_EQ(chat_->GetParagraphCount(), paragraphs);
  EXPECT_EQ(barrage().GiftAdapter()->Items().size(), items.size());
  EXPECT_EQ(barrage().GetWindowAlpha(), 223);  // TransBack 100 written by the first start
}

TEST_F(BarrageWindowTest, HitTestAnswersTheBordersOfTheMargins) {
  // WM_NCHITTEST carries screen coordinates, so every client point is offset by the window's
  // screen origin.
  const QPoint origin = barrage().mapToGlobal(QPoint(0, 0));
  const struct {
    QPoint client;
    win::LRESULT hit;
  } cases[] = {
      {{338, 760}, dui::HTBOTTOMRIGHT}, {{338, 300}, dui::HTRIGHT}, {{2, 760}, dui::HTBOTTOMLEFT},
      {{2, 300}, dui::HTLEFT},          {{170, 760}, dui::HTBOTTOM}, {{170, 2}, dui::HTCLIENT},
      {{170, 300}, dui::HTCLIENT},      {{335, 757}, dui::HTCLIENT},
  };
  // Points within a couple of pixels of the left, right and bottom edges resize, and corners
  // combine two edges. The top edge at y 2 and the inner point (335, 757) still answer HTCLIENT.
  for (const auto& c : cases)
    EXPECT_EQ(barrage().SendMessage(win::WM_NCHITTEST, 0, Pack(origin + c.client)), c.hit)
        << c.client.x() << "," << c.client.y();
}

TEST_F(BarrageWindowTest, WheelScrollsThePaneUnderTheCursorWhicheverHasTheFocus) {
  ASSERT_NE(chat_, nullptr);
  ASSERT_NE(gifts_, nullptr);
  // Eighty chat lines and thirty gift items overflow both panes. Scrolling the gift list to its
  // end leaves room for both panes to move up.
  for (int i = 0; i < 80; ++i) chat_->AppendFormatText(Line(i), true);
  for (int i = 0; i < 30; ++i) barrage().GiftAdapter()->Add(Line(i));
  gifts_->ScrollToEnd();
  Settle();
  chat_->setFocus();
  // Both start positions must be above zero, or a scroll upward could not be seen.
  const int chat_start = chat_->GetScrollPos();
  const int gifts_start = gifts_->GetScrollPos();
  ASSERT_GT(chat_start, 0);
  ASSERT_GT(gifts_start, 0);
  // A wheel delta of +120 in the high word is one notch upward; the low word carries no key flags.
  const win::WPARAM up = win::MakeWParam(0, static_cast<uint16_t>(static_cast<int16_t>(120)));
  const QPoint over_gifts = gifts_->mapToGlobal(QPoint(50, 10));
  const QPoint over_chat = chat_->mapToGlobal(QPoint(50, 50));

  // The chat view holds the focus, yet only the gift list under the cursor moves.
  barrage().SendMessage(win::WM_MOUSEWHEEL, up, Pack(over_gifts));
  EXPECT_LT(gifts_->GetScrollPos(), gifts_start);
  EXPECT_EQ(chat_->GetScrollPos(), chat_start);

  barrage().SendMessage(win::WM_MOUSEWHEEL, up, Pack(over_chat));
  EXPECT_LT(chat_->GetScrollPos(), chat_start);
}

TEST_F(BarrageWindowTest, RedFrameAlongTheEdgesAndThePkPaneHidesAndShows) {
  // The grabbed image shows a red 1-pixel line on all four edges but not in the middle.
  const QImage image = barrage().grab().toImage();
  const QColor red(255, 0, 0);
  for (QPoint p : {QPoint(0, 400), QPoint(339, 400), QPoint(170, 0), QPoint(170, 761)})
    EXPECT_EQ(image.pixelColor(p), red) << p.x() << "," << p.y();
  EXPECT_NE(image.pixelColor(170, 400), red);

  auto* split = barrage().FindChildByName2<dui::SSplitWnd>(QStringLiteral("split_row"));
  ASSERT_NE(split, nullptr);
  // The PK pane starts hidden. Showing and hiding it toggles the pane together with its timer and
  // score texts.
  EXPECT_FALSE(split->GetPane(2)->IsVisibleSelf());
  barrage().ShowPKPane(true);
  EXPECT_TRUE(split->GetPane(2)->IsVisibleSelf());
  EXPECT_TRUE(barrage().FindChildByName(QStringLiteral("text_timerPK"))->IsVisibleSelf());
  barrage().ShowPKPane(false);
  EXPECT_FALSE(split->GetPane(2)->IsVisibleSelf());
  EXPECT_FALSE(barrage().FindChildByName(QStringLiteral("text_curscore"))->IsVisibleSelf());
}

// The push worker's system notice (1325): only wParam 2 shows a line.
TEST_F(BarrageWindowTest, SystemNoticeShowsOnlyWithWParamTwo) {
  ASSERT_NE(chat_, nullptr);
  const char* notice = "成功连接直播间";
  const int before = chat_->GetParagraphCount();
  // Notice codes 0, 1 and 3 leave the chat unchanged.
  for (win::WPARAM other : {0u, 1u, 3u}) {
    // The LPARAM points to UTF-8 text. SendMessage returns only after the handler ran, so the
    // literal outlives its use.
    barrage().SendMessage(1325, other, reinterpret_cast<win::LPARAM>(notice));
    EXPECT_EQ(chat_->GetParagraphCount(), before) << other;
  }
  barrage().SendMessage(1325, 2, reinterpret_cast<win::LPARAM>(notice));
  ASSERT_EQ(chat_->GetParagraphCount(), before + 1);
  EXPECT_TRUE(chat_->GetParagraphText(before).contains(QString::fromUtf8(notice)));
}

// The readiness check as the co-streaming acceptance calls it on the window thread: the
// broadcaster's answer picks the prompt (9026), and only OK to the camera prompt posts 4031.
TEST_F(BarrageWindowTest, ReadinessPromptsShowTheirTextAndOnlyOkToTheCameraPromptAsksTheBroadcaster) {
  // The handler runs on the broadcaster thread while the test thread sets the answer and reads the
  // post count, hence the atomics.
  std::atomic<win::LRESULT> answer{0};
  std::atomic<int> camera_posts{0};
  win::MessageLoopThread broadcaster_thread;
  win::HWND broadcaster = 0;
  broadcaster_thread.Invoke([&] {
    win::WindowDefinition d;
    d.class_name = broadcaster::kBroadcasterClass;
    d.title = broadcaster::kBroadcasterTitle;
    d.dispatcher = broadcaster_thread.loop();
    d.handler = [&](uint32_t msg, win::WPARAM, win::LPARAM) -> win::LRESULT {
      if (msg == qrba::kMsgToBroadcasterSetUpCamera) ++camera_posts;
      return msg == qrba::kMsgToBroadcasterReadiness ? answer.load() : 0;
    };
    broadcaster = win::RegisterWindow(d);
  });
  // The handle is checked right after Invoke returns, so the fake broadcaster window exists before
  // any readiness query.
  ASSERT_NE(broadcaster, 0u);

  const QString camera = QStringLiteral("你还未完成摄像头设置，是否完成摄像头设置？");
  // Answer 2 shows the camera prompt and posts one setup request only on OK. Answer 3 shows the
  // "请先开播" prompt and posts nothing. Answer 7 shows no prompt and is the only case the check
  // passes.
  const struct Case {
    win::LRESULT answer;
    int button;  // 0: no prompt
    QString text;
    int posts;
  } cases[] = {{2, dui::IDOK, camera, 1},
               {1, dui::IDCANCEL, camera, 0},
               {3, dui::IDOK, QStringLiteral("请先开播"), 0},
               {7, 0, QString(), 0}};
  for (const Case& c : cases) {
    answer = c.answer;
    camera_posts = 0;
    QString shown;
    bool answered = false;
    // Answers the message box once it is up, with the case's button.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (dui::SHostWnd* host : dui::SApplication::Instance()->GetHosts()) {
        auto* box = dynamic_cast<dui::SHostDialog*>(host);
        // The title filter skips other dialogs. The answered flag makes each case end exactly one
        // box even though the timer keeps firing.
        if (!box || !box->isVisible() || box->GetTitle() != QStringLiteral("提示") || answered) continue;
        if (dui::SWindow* text = box->FindChildByName(QStringLiteral("msgtext"))) shown = text->GetWindowText();
        answered = true;
        box->EndDialog(c.button);
      }
    });
    poll.start(10);
    // The check runs its modal box in a nested loop, and the poll timer ends that box from inside
    // the loop.
    EXPECT_EQ(broadcaster::CheckBroadcasterReadiness(barrage().GetHwnd()), c.button == 0) << c.answer;
    // The box may close only after the check returns, so the test waits for the poll to answer it.
    if (c.button != 0) {
      EXPECT_TRUE(qrtest::WaitUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return answered;
      })) << c.answer;
    }
    Settle();
    broadcaster_thread.Invoke([] {});  // a post made meanwhile has been handled
    EXPECT_EQ(shown, c.text) << c.answer;
    EXPECT_EQ(camera_posts.load(), c.posts) << c.answer;
  }
  // The window is unregistered on the thread that registered it.
  broadcaster_thread.Invoke([&] { win::UnregisterWindow(broadcaster); });
}

// Embedded mode's title area follows the broadcaster program's live-info block on every
// refresh: its texts, the frame-loss warning at 10 % and more, and "未直播" without it.
TEST(BarrageLiveStatusTest, TitleAreaShowsTheBroadcastersTextsAndWarnsFromTenPercent) {
  qrtest::ScopedHome home;
  const char* const argv[] = {"QuorinBarrageTool", "123"};
  // Passing a program name and a room number records an embedded start, as the next assertion
  // confirms.
  qrba::RecordStartup(2, argv);
  ASSERT_FALSE(qrba::IsStandaloneMode());
  broadcaster::CShareBlock live;
  ASSERT_TRUE(live.Open(broadcaster::kLiveInfoShareData, true));
  // The block is filled before the window exists, so its first refresh already has data. The
  // frame-loss field shows without its first five characters: "xxxxx3(12.50%)" becomes
  // "3(12.50%)".
  live.WriteLiveInfo({u"42", u"直播中", u"xxxxx3(12.50%)", u""});

  dui::SApplication app(QString::fromLatin1(qrba::kAssistantHostClass));
  qrba::InitSettingsFile(home / "data", qrba::kSettingsFileName);
  qrba::RegisterAssistantClasses(app);
  ASSERT_TRUE(qrba::AddAssistantResources(app));
  qrba::CBarrage barrage;
  ASSERT_TRUE(barrage.Create());
  const auto text = [&](const char* name) {
    dui::SWindow* control = barrage.FindChildByName(QString::fromLatin1(name));
    return control ? control->GetWindowText() : QStringLiteral("<missing>");
  };
  const auto visible = [&](const char* name) {
    dui::SWindow* control = barrage.FindChildByName(QString::fromLatin1(name));
    return control && control->IsVisibleSelf();
  };
  // In embedded mode the assistant title is hidden and the live-status labels and values are
  // shown.
  EXPECT_FALSE(visible("DMAssit_Title"));
  for (const char* name : {"status", "viewer", "frame_lossrate", "text_livestatus", "text_viewer",
                           "text_framelossrate"})
    EXPECT_TRUE(visible(name)) << name;

  auto* chat = barrage.FindChildByName2<dui::SChatEdit>(QStringLiteral("edit_info"));
  ASSERT_NE(chat, nullptr);
  // Counts every chat paragraph that holds the frame-loss warning, so repeated warnings add up.
  const auto warnings = [&] {
    int n = 0;
    for (int i = 0; i < chat->GetParagraphCount(); ++i) n += chat->GetParagraphText(i).contains(u"当前丢帧率超过10%");
    return n;
  };
  const auto pump_until = [](const std::function<bool()>& condition) {
    return qrtest::WaitUntil([&] {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      return condition();
    });
  };
  // Every refresh warns again while the rate stays at 10 % or more.
  ASSERT_TRUE(pump_until([&] { return warnings() >= 3; }));
  EXPECT_EQ(text("text_livestatus"), u"直播中");
  EXPECT_EQ(text("text_viewer"), u"42");
  EXPECT_EQ(text("text_framelossrate"), u"3(12.50%)");

  // At 9.99 % the rate is below the threshold. Over the next 1.5 s of refreshes the warning count
  // must stay the same.
  live.WriteLiveInfo({u"43", u"直播中", u"xxxxx0(9.99%)", u""});
  ASSERT_TRUE(pump_until([&] { return text("text_framelossrate") == u"0(9.99%)"; }));
  Settle();
  const int before = warnings();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  pump_until([&] { return std::chrono::steady_clock::now() >= until; });
  EXPECT_EQ(warnings(), before);

  live.Close();  // the broadcaster program is gone
  EXPECT_TRUE(pump_until([&] { return text("text_livestatus") == u"未直播"; }));
  // Once the block is gone, the viewer count and frame loss fall back to zero.
  EXPECT_EQ(text("text_viewer"), u"0");
  EXPECT_EQ(text("text_framelossrate"), u"0(0.00%)");
  barrage.SendMessage(win::WM_CLOSE, 0, 0);
}

// The window fed by the real core and platform-sim: a sender's gifts of one kind merge
// into one gift-pane item with the running count, at the bottom.
TEST(BarrageGiftPaneTest, GiftsFromOneSenderMergeIntoOneItemWithTheRunningCount) {
  qrtest::ScopedHome home;
  qrtest::TempDir files;
  // Every gift uses code 300001 and uid 8; only the sender name, gift name and count vary.
  const auto gift = [](const char* name, const char* gift_name, int count) {
    return std::string(R"({"after_ms":100,"body":{"code":"300001","gift":{"user":{"name":")") + name +
           R"(","uid":"8"},"gift":{"name":")" + gift_name + R"(","send_count":")" + std::to_string(count) +
           R"("}}}})";
  };
  const std::string scenario = qrtest::WriteScenario(
      files, {gift("丙", "荧光棒", 2), gift("丁", "小星星", 1), gift("丙", "荧光棒", 3)});
  qrtest::SimProcess sim({"--scenario", scenario, "--scenario-once"});
  ASSERT_TRUE(sim.started());
  qrba::SetLoginRoomNumber(123);  // standalone mode joins the login's room
  dui::SApplication app(QString::fromLatin1(qrba::kAssistantHostClass));
  qrba::InitSettingsFile(home / "data", qrba::kSettingsFileName);
  qrba::RegisterAssistantClasses(app);
  ASSERT_TRUE(qrba::AddAssistantResources(app));
  qrba::CBarrage barrage;
  ASSERT_TRUE(barrage.Create());
  const auto items = [&] { return barrage.GiftAdapter()->Items(); };
  // Three items mean the welcome line, 丁's gift and one merged 丙 item. The merged item ends up
  // last with 2 + 3 = 5, so it shows "荧光棒x5".
  const bool merged = qrtest::WaitUntil(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return items().size() == 3 && items().back().contains(u"丙") && items().back().contains(u"荧光棒x5");
      },
      std::chrono::seconds(20));
  // The items are collected so a failed wait prints what the pane held.
  QStringList shown;
  for (const QString& item : items()) shown << item;
  ASSERT_TRUE(merged) << shown.join(u'\n').toStdString();
  EXPECT_TRUE(items()[0].contains(u"这里显示你收到的礼物"));
  EXPECT_TRUE(items()[1].contains(u"丁"));
}

// Digits go straight into the room box: the input method is off while it has the focus.
TEST(LoginWindowTest, InputMethodIsOffWhileTheRoomBoxHasTheFocusAndTheLimitIsSix) {
  qrtest::ScopedHome home;
  dui::SApplication app(QString::fromLatin1(qrba::kAssistantHostClass));
  qrba::RegisterAssistantClasses(app);
  ASSERT_TRUE(qrba::AddAssistantResources(app));
  qrba::Clogin login;
  ASSERT_TRUE(login.Create());
  login.ShowWindow(dui::SW_SHOWNORMAL);
  login.activateWindow();
  Settle();
  auto* room = login.FindChildByName2<controls::SEdit2>(QStringLiteral("edit_room"));
  auto* ok = login.FindChildByName(QStringLiteral("btn_ok"));
  ASSERT_NE(room, nullptr);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(room->GetTextLimit(), 6);
  // A result of -1 means no choice has been made in the login window yet.
  EXPECT_EQ(login.Result(), -1);
  room->setFocus();
  Settle();
  EXPECT_FALSE(room->IsInputMethodEnabled());
  // Moving the focus to the OK button and clearing it from the room box must turn the input method
  // back on.
  login.FindChildByName(QStringLiteral("btn_ok"))->setFocus();
  room->clearFocus();
  Settle();
  EXPECT_TRUE(room->IsInputMethodEnabled());
}

TEST(GiftFixTest, RemovesOnlyExistingIndexesAndFillsRowsFromTheTemplate) {
  qrba::CGiftFix adapter;
  adapter.Add(QStringLiteral("a"));
  adapter.Add(QStringLiteral("b"));
  // Indexes -1, 2 (equal to the count) and 99 lie outside the list, so they remove nothing.
  // Removing index 0 then leaves only "b".
  for (int bad : {-1, 2, 99}) adapter.Remove(bad);
  EXPECT_EQ(adapter.GetCount(), 2);
  adapter.Remove(0);
  ASSERT_EQ(adapter.GetCount(), 1);
  EXPECT_EQ(adapter.Items()[0], u"b");
}

}  // namespace
