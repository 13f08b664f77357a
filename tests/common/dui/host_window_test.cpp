// Host windows on the window registry: messages from other threads, modal dialogs,
// timers, close, the run loop, input routed through the message map and the filters.
#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <thread>

#include "common/dui/button.h"
#include "common/dui/edit.h"
#include "common/dui/host_dialog.h"
#include "common/dui/message_filter.h"
#include "tests/common/dui/dui_fixture.h"

using namespace qr;

namespace {

using duitest::PumpUntil;
using win::LPARAM;
using win::LRESULT;
using win::WPARAM;

// kDouble, kRecord and kEnd are private message numbers above WM_USER, so they stay clear of the
// standard messages the map also sees. kDouble is answered with twice wParam.
constexpr uint32_t kDouble = win::WM_USER + 1;
// kRecord appends wParam to `recorded`, which lets a test check the order in which posted messages
// arrive.
constexpr uint32_t kRecord = win::WM_USER + 2;
// kEnd ends a dialog with wParam as its code. On a plain host window it is consumed and does
// nothing.
constexpr uint32_t kEnd = win::WM_USER + 3;

// Records what its map sees; kDouble answers 2 x wParam.
template <class Base>
class RecordingHost : public Base {
 public:
  using Base::Base;
  // Every message is appended to `seen` first, including the ones passed on, so Count reports what
  // the map was offered rather than what it handled. A matched message returns true and the base
  // map never sees it; anything else falls through to Base so normal window behaviour stays
  // intact.
  bool ProcessWindowMessage(uint32_t msg, WPARAM wparam, LPARAM lparam, LRESULT& result) override {
    seen.push_back(msg);
    if (msg == kDouble) {
      // The thread id is kept so the test can compare it with the GUI thread's: a SendMessage from
      // a worker is expected to run here, on the thread that pumps the window.
      handler_thread = std::this_thread::get_id();
      // The owner's state is sampled during the send, the one moment a test can see whether a
      // running modal dialog has disabled its owner. `owner` stays null for hosts that never set
      // it.
      if (owner) owner_enabled_during_send = owner->IsWindowEnabled();
      // For example, SendMessage(hwnd, kDouble, 21, 0) returns 42.
      result = static_cast<LRESULT>(wparam * 2);
      return true;
    }
    if (msg == kRecord) {
      recorded.push_back(static_cast<int>(wparam));
      return true;
    }
    if (msg == win::WM_TIMER) {
      timer_ids.push_back(static_cast<int>(wparam));
      return true;
    }
    if (msg == win::WM_RBUTTONDOWN && swallow_right_button) {
      // The low and high words of lParam are cast to int16_t so coordinates left of or above the
      // origin come out negative instead of near 65535.
      right_point = QPoint(static_cast<int16_t>(win::LoWord(lparam)), static_cast<int16_t>(win::HiWord(lparam)));
      return true;
    }
    // Swallowing WM_SYSCOMMAND refuses both the window manager's close and a caption drag, since
    // the tests below expect both to arrive as system commands.
    if (msg == win::WM_SYSCOMMAND && swallow_syscommand) return true;
    if (msg == kEnd) {
      // The if constexpr means the EndDialog call is compiled only in the dialog instantiation.
      if constexpr (std::is_base_of_v<dui::SHostDialog, Base>) this->EndDialog(static_cast<int>(wparam));
      return true;
    }
    return Base::ProcessWindowMessage(msg, wparam, lparam, result);
  }
  // Counts every occurrence of msg in `seen`, whether or not the map handled it.
  int Count(uint32_t msg) const { return static_cast<int>(std::count(seen.begin(), seen.end(), msg)); }

  std::vector<uint32_t> seen;
  std::vector<int> recorded;
  std::vector<int> timer_ids;
  std::thread::id handler_thread;
  // Only set when this host is a dialog whose owner's enabled state is to be sampled.
  dui::SHostWnd* owner = nullptr;
  // Starts true, so an EXPECT_FALSE on it passes only if kDouble really ran while the owner was
  // disabled.
  bool owner_enabled_during_send = true;
  bool swallow_right_button = false;
  bool swallow_syscommand = false;
  QPoint right_point;
};
using Host = RecordingHost<dui::SHostWnd>;
using Dialog = RecordingHost<dui::SHostDialog>;

// The caption covers the top 30 pixels, which is where the drag test presses. The button (80x30 at
// 20,60) and the edit are the targets of the mouse and key routing tests.
constexpr const char* kHostLayout = R"(<window title="hostWindow" width="240" height="160" colorBkgnd="#ffffff">
  <caption name="cap" pos="0,0,-0,30"/>
  <button name="btn" pos="20,60,@80,@30" text="Go"/>
  <edit name="edit" pos="120,60,@100,@30"/></window>)";

class HostWindowTest : public duitest::DuiTest {};

TEST_F(HostWindowTest, RegisteredUnderHostClassAndTitleWithInitDialogOnCreate) {
  // Created with MakeHost's second argument false. The window is expected to exist and have had
  // WM_INITDIALOG, yet stay hidden until ShowWindow.
  auto host = MakeHost<Host>(kHostLayout, false);
  ASSERT_TRUE(host->IsWindowCreated());
  EXPECT_EQ(host->Count(win::WM_INITDIALOG), 1);
  EXPECT_EQ(win::FindWindow(std::string(duitest::kHostClass), std::string("hostWindow")), host->GetHwnd());
  // A std::nullopt class matches the window by title alone.
  EXPECT_EQ(win::FindWindow(std::nullopt, std::string("hostWindow")), host->GetHwnd());
  EXPECT_FALSE(win::IsWindowVisible(host->GetHwnd()));
  host->ShowWindow(dui::SW_SHOW);
  EXPECT_TRUE(win::IsWindowVisible(host->GetHwnd()));
  host->ShowWindow(dui::SW_HIDE);
  EXPECT_FALSE(win::IsWindowVisible(host->GetHwnd()));
}

TEST_F(HostWindowTest, SendFromWorkerRunsOnGuiThreadReturnsResultAndPostsKeepOrder) {
  auto host = MakeHost<Host>(kHostLayout);
  const win::HWND hwnd = host->GetHwnd();
  std::atomic<LRESULT> result{-1};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // Twenty posts go out before the send, so the test can check that all of them were handled, in
    // order, before the send returned.
    for (int i = 0; i < 20; ++i) win::PostMessage(hwnd, kRecord, static_cast<WPARAM>(i), 0);
    result = win::SendMessage(hwnd, kDouble, 21, 0);
    done = true;
  });
  // The GUI thread has to keep pumping here. The worker's SendMessage is answered only by this
  // thread, so calling join first would wait on a worker that cannot finish.
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(host->handler_thread, std::this_thread::get_id());
  std::vector<int> expected(20);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(host->recorded, expected);  // posted before the send, handled before it, in order
}

TEST_F(HostWindowTest, ModalDialogKeepsHandlingSentMessagesAndEndsWithItsCode) {
  auto owner = MakeHost<Host>(kHostLayout);
  Dialog dialog;
  dialog.owner = owner.get();
  ASSERT_TRUE(dialog.CreateFromXml(R"(<window title="modalDialog" width="200" height="100"/>)",
                                   owner.get()));
  const win::HWND owner_hwnd = owner->GetHwnd();
  const win::HWND dialog_hwnd = dialog.GetHwnd();
  std::atomic<LRESULT> to_dialog{-1}, to_owner{-1};
  std::thread worker;
  // A zero-delay single shot fires only once DoModal's loop is pumping, so the worker starts while
  // the dialog is modal.
  QTimer::singleShot(0, [&] {
    worker = std::thread([&] {
      // The dialog turns 5 into 10, and the owner turns 7 into 14. The owner, though disabled,
      // must still answer sent messages.
      to_dialog = win::SendMessage(dialog_hwnd, kDouble, 5, 0);
      to_owner = win::SendMessage(owner_hwnd, kDouble, 7, 0);
      // kEnd makes the dialog call EndDialog(77), which becomes DoModal's return value.
      win::SendMessage(dialog_hwnd, kEnd, 77, 0);
    });
  });
  EXPECT_EQ(dialog.DoModal(owner.get()), 77);
  worker.join();
  EXPECT_EQ(to_dialog.load(), 10);
  EXPECT_EQ(to_owner.load(), 14);
  EXPECT_FALSE(dialog.owner_enabled_during_send);  // the owner is disabled while it runs
  // The owner is enabled again after the modal run, and the dialog's window no longer exists.
  EXPECT_TRUE(owner->IsWindowEnabled());
  EXPECT_FALSE(win::IsWindow(dialog_hwnd));
  // Closing ends a dialog with IDCANCEL.
  Dialog second;
  ASSERT_TRUE(second.CreateFromXml(R"(<window title="second" width="100" height="60"/>)"));
  // A WM_CLOSE posted into the modal loop, with no explicit EndDialog, is expected to end it with
  // IDCANCEL.
  QTimer::singleShot(0, [&] { second.PostMessage(win::WM_CLOSE); });
  EXPECT_EQ(second.DoModal(), dui::IDCANCEL);
}

TEST_F(HostWindowTest, TimersDeliverTheirIdUntilKilled) {
  auto host = MakeHost<Host>(kHostLayout);
  // Timer 3 fires every 20 ms and timer 15 every 30 ms. WM_TIMER carries the id in wParam, which
  // the host records.
  ASSERT_TRUE(host->SetTimer(3, 20));
  ASSERT_TRUE(host->SetTimer(15, 30));
  // Waits for at least two ticks of id 3 and one of id 15.
  EXPECT_TRUE(PumpUntil([&] {
    return std::count(host->timer_ids.begin(), host->timer_ids.end(), 3) >= 2 &&
           std::count(host->timer_ids.begin(), host->timer_ids.end(), 15) >= 1;
  }));
  ASSERT_TRUE(host->KillTimer(3));
  ASSERT_TRUE(host->KillTimer(15));
  const size_t fired = host->timer_ids.size();
  // Twice the longer period with nothing new proves they stopped.
  PumpUntil([] { return false; }, std::chrono::milliseconds(150));
  EXPECT_EQ(host->timer_ids.size(), fired);
}

TEST_F(HostWindowTest, CloseDestroysAndRunEndsWithItsMainWindowOrQuitCode) {
  auto host = MakeHost<Host>(kHostLayout);
  const win::HWND hwnd = host->GetHwnd();
  // Posted from a zero-delay timer so the close arrives after Run has started its loop.
  QTimer::singleShot(0, [&] { host->PostMessage(win::WM_CLOSE); });
  // Run with a main window is expected to return 0 once the close has destroyed that window.
  EXPECT_EQ(app_.Run(host.get()), 0);
  EXPECT_FALSE(win::IsWindow(hwnd));
  EXPECT_FALSE(host->isVisible());
  EXPECT_EQ(win::SendMessage(hwnd, kDouble, 1, 0), 0);  // gone: answered with 0 at once

  // Run with no main window ends only on a quit message, and the quit's code 3 becomes Run's
  // result.
  QTimer::singleShot(0, [&] { app_.PostQuitMessage(3); });
  EXPECT_EQ(app_.Run(), 3);
}

// The login window's way out: destroy itself, then post quit. The quit belongs to the
// loop that ran the login window; the next window's loop must not end with it.
TEST_F(HostWindowTest, QuitPostedByAWindowThatDestroysItselfEndsOnlyItsOwnLoop) {
  auto first = MakeHost<Host>(kHostLayout);
  QTimer::singleShot(0, [&] {
    // Destroying the window and posting quit happen in one callback. The first Run must consume
    // that quit itself.
    first->DestroyWindow();
    app_.PostQuitMessage(0);
  });
  EXPECT_EQ(app_.Run(first.get()), 0);

  auto second = MakeHost<Host>(kHostLayout);
  bool still_running = false;
  // This 300 ms timer is the only thing that ends the second loop. If the first window's quit
  // leaked into it, Run would return 0 at once and still_running would stay false.
  QTimer::singleShot(300, [&] {
    still_running = true;
    app_.PostQuitMessage(7);
  });
  EXPECT_EQ(app_.Run(second.get()), 7);
  EXPECT_TRUE(still_running);

  // Posted while no loop runs, a quit is the first thing the next loop finds.
  app_.PostQuitMessage(4);
  EXPECT_EQ(app_.Run(), 4);
}

TEST_F(HostWindowTest, WindowManagerCloseIsTheSystemCloseCommandTheMapMayRefuse) {
  auto host = MakeHost<Host>(kHostLayout);
  host->swallow_syscommand = true;
  host->close();  // what the window manager's close button does
  // With WM_SYSCOMMAND swallowed, the close never becomes WM_CLOSE and the window survives, still
  // visible.
  EXPECT_TRUE(win::IsWindow(host->GetHwnd()));
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(host->Count(win::WM_CLOSE), 0);
  host->swallow_syscommand = false;
  const win::HWND hwnd = host->GetHwnd();
  // Unswallowed, the system command reaches the base map, which is expected to produce exactly one
  // WM_CLOSE and destroy the window.
  host->close();
  EXPECT_EQ(host->Count(win::WM_CLOSE), 1);
  EXPECT_FALSE(win::IsWindow(hwnd));
}

// Answers the hit test like a window with 5-pixel sizing borders on the right and bottom.
class BorderHost : public dui::SHostWnd {
 public:
  // Only WM_NCHITTEST is overridden. Its screen point is first mapped into the window. In a
  // 200x100 window, (198,98) has x > 195 and y > 95, giving HTBOTTOMRIGHT; (198,50) gives HTRIGHT;
  // (100,50) gives HTCLIENT.
  bool ProcessWindowMessage(uint32_t msg, WPARAM wparam, LPARAM lparam, LRESULT& result) override {
    if (msg != win::WM_NCHITTEST) return dui::SHostWnd::ProcessWindowMessage(msg, wparam, lparam, result);
    const QPoint p = mapFromGlobal(QPoint(static_cast<int16_t>(win::LoWord(lparam)),
                                          static_cast<int16_t>(win::HiWord(lparam))));
    const bool right = p.x() > width() - 5, bottom = p.y() > height() - 5;
    result = right && bottom ? dui::HTBOTTOMRIGHT : right ? dui::HTRIGHT : bottom ? dui::HTBOTTOM : dui::HTCLIENT;
    return true;
  }
};

TEST_F(HostWindowTest, HitTestAnswersShowSizingCursorsAndBorderPressesSkipTheControls) {
  // The corner button fills the last 40x30 pixels, (160,70) to (200,100), so it overlaps the
  // 5-pixel border band.
  auto host = MakeHost<BorderHost>(R"(<window width="200" height="100">
      <button name="corner" pos="-40,-30,-0,-0" text="x"/></window>)");
  int clicks = 0;
  host->FindChildByName(QStringLiteral("corner"))
      ->SubscribeEvent(dui::EventType::kClick, this, [&](dui::SEvent&) { return ++clicks > 0; });
  const auto cursor = [] {
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::BlankCursor;  // Blank: no override
  };
  QTest::mouseMove(host->windowHandle(), QPoint(198, 98));
  EXPECT_EQ(cursor(), Qt::SizeFDiagCursor);
  QTest::mouseMove(host->windowHandle(), QPoint(198, 50));
  EXPECT_EQ(cursor(), Qt::SizeHorCursor);
  QTest::mouseMove(host->windowHandle(), QPoint(100, 50));
  // Over the client area no override cursor is set, so the helper yields BlankCursor.
  EXPECT_EQ(cursor(), Qt::BlankCursor);

  // The press at (198,98) lies on the button but hits HTBOTTOMRIGHT, so it is taken as a border
  // press and the button gets no click. (170,80) is inside the button but outside the band, so it
  // clicks.
  QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(198, 98));
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(170, 80));
  EXPECT_EQ(clicks, 1);
}

class FramedHost : public dui::SHostWnd {
 protected:
  // A 3-pixel pen centred 1.5 pixels in from each edge paints columns and rows 0 to 2 on the near
  // edges and 117 to 119 on the far ones. In a 120x80 window this makes (1,40) and (118,78) red.
  void OnPaintOver(QPainter& painter) override {
    painter.setPen(QPen(Qt::red, 3));
    painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
  }
};

TEST_F(HostWindowTest, PaintOverDrawsAboveEveryControl) {
  auto host = MakeHost<FramedHost>(R"(<window width="120" height="80">
      <window name="cover" colorBkgnd="#0000ff"/></window>)");
  // Before SetPaintOver, the blue "cover" child fills the window, so pixel (1,40) shows blue.
  EXPECT_EQ(duitest::Render(host.get()).pixelColor(1, 40), QColor(Qt::blue));
  host->SetPaintOver(true);
  const QImage framed = duitest::Render(host.get());
  // With paint-over on, the frame shows above the child at the edges, while the centre (60,40)
  // stays blue.
  EXPECT_EQ(framed.pixelColor(1, 40), QColor(Qt::red));
  EXPECT_EQ(framed.pixelColor(118, 78), QColor(Qt::red));
  EXPECT_EQ(framed.pixelColor(60, 40), QColor(Qt::blue));
}

class KeyFilter : public dui::IMessageFilter {
 public:
  // Records every message it is shown and consumes only the key-up of Return. Returning true keeps
  // that message from the window.
  bool PreTranslateMessage(const dui::Msg& msg) override {
    seen.push_back(msg);
    return msg.message == win::WM_KEYUP && msg.wparam == dui::VK_RETURN;
  }
  std::vector<dui::Msg> seen;
};

TEST_F(HostWindowTest, MessageFiltersSeeKeysFirstAndConsumeWhatTheyHandle) {
  auto host = MakeHost<Host>(kHostLayout);
  auto* edit = host->FindChildByName2<dui::SEdit>(QStringLiteral("edit"));
  ASSERT_NE(edit, nullptr);
  KeyFilter filter;
  app_.AddMessageFilter(&filter);
  // Focus goes to the edit so that unconsumed letters have a target.
  edit->setFocus();
  QTest::keyClick(host->windowHandle(), Qt::Key_A);
  QTest::keyClick(host->windowHandle(), Qt::Key_Return);
  // The filter is removed before the checks. The later B key shows that removal took effect.
  app_.RemoveMessageFilter(&filter);
  EXPECT_EQ(edit->GetWindowText(), u"a");  // letters pass on to the focused edit
  // Four messages arrive: down and up for A, then down and up for Return. The filter lets Return's
  // key-down through and consumes only its key-up.
  ASSERT_EQ(filter.seen.size(), 4u);
  EXPECT_EQ(filter.seen[0].message, win::WM_KEYDOWN);
  EXPECT_EQ(filter.seen[0].wparam, static_cast<WPARAM>('A'));
  EXPECT_EQ(filter.seen[3].message, win::WM_KEYUP);
  EXPECT_EQ(filter.seen[3].wparam, static_cast<WPARAM>(dui::VK_RETURN));
  EXPECT_EQ(filter.seen[3].hwnd, host->GetHwnd());
  QTest::keyClick(host->windowHandle(), Qt::Key_B);  // removed: sees nothing more
  EXPECT_EQ(filter.seen.size(), 4u);
}

TEST_F(HostWindowTest, MouseButtonsReachTheMapBeforeTheControls) {
  auto host = MakeHost<Host>(kHostLayout);
  auto* button = host->FindChildByName(QStringLiteral("btn"));
  ASSERT_NE(button, nullptr);
  int clicks = 0;
  button->SubscribeEvent(dui::EventType::kClick, this, [&](dui::SEvent&) { return ++clicks > 0; });
  // The button sits at (20,60), size 80x30, so its centre is (59,74) in host coordinates.
  const QPoint centre = button->geometry().center();

  QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(clicks, 1);  // the map saw it and left it to the toolkit
  // The map gets one down and one up for the click even though it hands both on.
  EXPECT_EQ(host->Count(win::WM_LBUTTONDOWN), 1);
  EXPECT_EQ(host->Count(win::WM_LBUTTONUP), 1);

  // The map swallows the right button and decodes the point from lParam. It is expected to equal
  // the client point clicked.
  host->swallow_right_button = true;
  QTest::mouseClick(host->windowHandle(), Qt::RightButton, {}, centre);
  EXPECT_EQ(host->right_point, centre);
}

TEST_F(HostWindowTest, CaptionDragMovesTheWindowUnlessTheMapRefusesTheMove) {
  auto host = MakeHost<Host>(kHostLayout);
  // Settle after move so that pos() reports the new place before the drag measures from it.
  host->move(100, 100);
  duitest::Settle();
  const auto drag = [&](QPoint from, QPoint to) {
    const QPoint start = host->pos();
    QTest::mousePress(host->windowHandle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(host->windowHandle(), to);
    // The pointer stays put; in the moved window it is back over `from`.
    const QPoint release = host->pos() == start ? to : from;
    QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, {}, release);
    duitest::Settle();
  };
  // Dragging the caption by (30,20) from (10,10) is expected to move the window from (100,100) to
  // (130,120), through at least one WM_SYSCOMMAND.
  drag(QPoint(10, 10), QPoint(40, 30));
  EXPECT_EQ(host->pos(), QPoint(130, 120));
  EXPECT_GE(host->Count(win::WM_SYSCOMMAND), 1);

  // With system commands swallowed, the second drag leaves the window where it was.
  host->swallow_syscommand = true;
  drag(QPoint(10, 10), QPoint(60, 60));
  EXPECT_EQ(host->pos(), QPoint(130, 120));
}

}  // namespace
