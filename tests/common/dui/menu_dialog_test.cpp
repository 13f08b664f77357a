// Menus, message boxes, the colour dialog and the tray icon.
#include <QApplication>
#include <QColorDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "common/dui/color_dialog.h"
#include "common/dui/host_dialog.h"
#include "common/dui/menu.h"
#include "common/dui/msgbox.h"
#include "common/dui/tray_icon.h"
#include "tests/common/dui/dui_fixture.h"

using namespace qr;

namespace {

using duitest::PumpUntil;

// Records the wParam of each WM_COMMAND it receives and still passes every message on to the base
// map.
class CommandHost : public dui::SHostWnd {
 public:
  bool ProcessWindowMessage(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam,
                            win::LRESULT& result) override {
    if (msg == win::WM_COMMAND) commands.push_back(static_cast<int>(wparam));
    return dui::SHostWnd::ProcessWindowMessage(msg, wparam, lparam, result);
  }
  std::vector<int> commands;
};

// Runs `step` once the menu has popped up.
void WhenMenuShows(std::function<void(QMenu*)> step) {
  // The timer polls every 10 ms because the popup appears only once TrackPopupMenu's own loop
  // runs. It stops and deletes itself before running step, so step runs once.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Returns early until a visible QMenu is the active popup.
    if (!menu || !menu->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    step(menu);
  });
  timer->start(10);
}

class MenuDialogTest : public duitest::DuiTest {
 protected:
  // Every test here loads the gallery package first; the menu and the message box tests draw on
  // it.
  void SetUp() override { LoadGallery(); }
};

TEST_F(MenuDialogTest, MenuReturnsTheChosenIdAndPostsItToTheOwnerAsACommand) {
  auto owner = MakeHost<CommandHost>(R"(<window title="menuOwner" width="200" height="100"/>)");
  dui::SMenuEx menu;
  ASSERT_TRUE(menu.LoadMenu(QStringLiteral("smenuex:menu_gallery")));
  // Item 2 can be checked, but id 99 does not exist, so CheckItem returns false for it.
  ASSERT_TRUE(menu.CheckItem(2, true));
  EXPECT_TRUE(menu.IsItemChecked(2));
  EXPECT_FALSE(menu.CheckItem(99, true));

  // Two Down presses and then Return choose the item with id 2, which TrackPopupMenu returns.
  WhenMenuShows([](QMenu* popup) {
    QTest::keyClick(popup, Qt::Key_Down);  // "重新连接"
    QTest::keyClick(popup, Qt::Key_Down);  // "固定窗口"
    QTest::keyClick(popup, Qt::Key_Return);
  });
  EXPECT_EQ(menu.TrackPopupMenu(owner->mapToGlobal(QPoint(20, 20)), owner.get()), 2);
  // The command reaches the owner as a posted WM_COMMAND, so the test pumps until it arrives
  // instead of checking at once.
  EXPECT_TRUE(PumpUntil([&] { return !owner->commands.empty(); }));
  EXPECT_EQ(owner->commands, std::vector<int>{2});  // id in the low word, code 0

  // Escape dismisses the menu: TrackPopupMenu returns 0 and no second command follows, which
  // Settle gives the chance to show.
  WhenMenuShows([](QMenu* popup) { QTest::keyClick(popup, Qt::Key_Escape); });
  EXPECT_EQ(menu.TrackPopupMenu(owner->mapToGlobal(QPoint(20, 20)), owner.get()), 0);
  duitest::Settle();
  EXPECT_EQ(owner->commands.size(), 1u);
}

// Clicks a button of the message box that is open, once it is.
void ClickMessageBoxButton(const QString& caption, int button, QString* texts) {
  auto* timer = new QTimer;
  // Polls every 10 ms for a visible host of the toolkit class titled with the caption. The hwnd
  // check keeps a failed FindWindow, which returns 0, from matching anything.
  QObject::connect(timer, &QTimer::timeout, [=] {
    const win::HWND hwnd = win::FindWindow(std::string(duitest::kHostClass), caption.toStdString());
    dui::SHostWnd* box = nullptr;
    for (dui::SHostWnd* host : dui::SApplication::Instance()->GetHosts())
      if (host->GetHwnd() == hwnd && hwnd != 0 && host->isVisible()) box = host;
    if (!box) return;
    timer->stop();
    timer->deleteLater();
    dui::SWindow* panel = nullptr;
    // Whichever of the two panels is visible is taken as the box's button panel.
    for (const char* name : {"msgbtn_1", "msgbtn_2"}) {
      dui::SWindow* p = box->FindChildByName(QString::fromLatin1(name));
      if (p && p->IsVisibleSelf()) panel = p;
    }
    ASSERT_NE(panel, nullptr);
    // Appends the text of each existing button1 and button2, each followed by '|', for comparison
    // with the expected labels.
    for (int i = 1; i <= 2; ++i)
      if (dui::SWindow* b = panel->FindChildByName(QStringLiteral("button%1").arg(i)))
        *texts += b->GetWindowText() + u'|';
    dui::SWindow* target = panel->FindChildByName(QStringLiteral("button%1").arg(button));
    ASSERT_NE(target, nullptr);
    // The target's centre is mapped into the box's coordinates, because the click is sent to the
    // box's window.
    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                      target->mapTo(box, target->rect().center()));
  });
  timer->start(10);
}

TEST_F(MenuDialogTest, MessageBoxesOfferTheirButtonsAndReturnTheChosenId) {
  auto owner = MakeHost(R"(<window title="boxOwner" width="300" height="200"/>)");
  struct Case {
    unsigned type;
    int button;
    int expected;
    const char16_t* texts;
  } cases[] = {
      {dui::MB_YESNO, 1, dui::IDYES, u"是|否|"},
      {dui::MB_YESNO, 2, dui::IDNO, u"是|否|"},
      {dui::MB_OKCANCEL, 2, dui::IDCANCEL, u"确定|取消|"},
      {dui::MB_OK, 1, dui::IDOK, u"确定|"},
  };
  for (const Case& c : cases) {
    QString texts;
    ClickMessageBoxButton(QStringLiteral("提示"), c.button, &texts);
    // Each case opens the box modally while the polling timer clicks button 1 or 2. The returned
    // id and the collected labels are then checked, and the owner must be enabled again.
    EXPECT_EQ(dui::SMessageBox(owner.get(), QStringLiteral("连麦状态下，关闭弹幕助手将无法获取连麦相关信息，请确认是否关闭"),
                               QStringLiteral("提示"), c.type),
              c.expected);
    EXPECT_EQ(texts, QString::fromUtf16(c.texts));
    EXPECT_TRUE(owner->IsWindowEnabled());
  }
}

// A dialog that, once shown, opens the next one from inside its own loop.
TEST_F(MenuDialogTest, AnEndedDialogIsGoneAtOnceWhileANewerNestedOneRuns) {
  auto owner = MakeHost(R"(<window title="dialogOwner" width="300" height="200"/>)");
  dui::SHostDialog first, second;
  ASSERT_TRUE(first.CreateFromXml(QByteArray(R"(<window title="pkFirst" width="200" height="100"/>)"), owner.get()));
  ASSERT_TRUE(second.CreateFromXml(QByteArray(R"(<window title="pkSecond" width="200" height="100"/>)"), owner.get()));
  bool first_gone_while_second_ran = false;
  int second_code = 0;
  // The nested single shots work like this. The outer one fires inside first's modal loop and
  // starts second's DoModal. The inner one fires inside second's loop, so first.EndDialog runs
  // while first's loop is buried under second's.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      ASSERT_NE(win::FindWindow(duitest::kHostClass, "pkFirst"), 0u);
      first.EndDialog(dui::IDOK);  // its loop is under the second's and cannot unwind yet
      // The first dialog's window must be gone at once, even though its DoModal cannot return
      // until second's loop unwinds.
      first_gone_while_second_ran =
          win::FindWindow(duitest::kHostClass, "pkFirst") == 0 && !first.isVisible() &&
          win::FindWindow(duitest::kHostClass, "pkSecond") != 0;
      second.EndDialog(dui::IDCANCEL);
    });
    second_code = second.DoModal(owner.get());
  });
  // first returns IDOK only after second has ended with IDCANCEL and its loop has unwound.
  EXPECT_EQ(first.DoModal(owner.get()), dui::IDOK);
  EXPECT_TRUE(first_gone_while_second_ran);
  EXPECT_EQ(second_code, dui::IDCANCEL);
  EXPECT_EQ(win::FindWindow(duitest::kHostClass, "pkSecond"), 0u);
  EXPECT_TRUE(owner->IsWindowEnabled());
}

TEST_F(MenuDialogTest, ColourDialogStartsFromTheInitialColourAndKeepsCustomColours) {
  dui::CustomColors custom{};
  // Slot 3 is preset to check that ChooseColor hands custom colours to the dialog. Slot 5 is
  // changed inside the dialog to check they are copied back.
  custom[3] = qRgb(1, 2, 3);
  QColor initial_seen;
  auto* timer = new QTimer;
  // The dialog is found as the active modal widget, because ChooseColor blocks in the dialog's own
  // loop.
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    initial_seen = dialog->currentColor();
    EXPECT_EQ(QColorDialog::customColor(3), QColor(1, 2, 3));
    QColorDialog::setCustomColor(5, QColor(9, 8, 7));
    dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
    dialog->accept();
  });
  timer->start(10);
  const auto chosen = dui::ChooseColor(nullptr, QColor(0xfd, 0xfd, 0xfd), custom);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(initial_seen, QColor(0xfd, 0xfd, 0xfd));
  EXPECT_EQ(custom[5], qRgb(9, 8, 7));
  EXPECT_EQ(custom[3], qRgb(1, 2, 3));

  auto* cancel = new QTimer;
  QObject::connect(cancel, &QTimer::timeout, [cancel] {
    if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
      cancel->stop();
      cancel->deleteLater();
      dialog->reject();
    }
  });
  cancel->start(10);
  // Rejecting the dialog makes ChooseColor return an empty result.
  EXPECT_FALSE(dui::ChooseColor(nullptr, Qt::red, custom));
}

TEST_F(MenuDialogTest, TrayIconFailsQuietlyWithoutATray) {
  auto owner = MakeHost(R"(<window title="trayOwner" width="100" height="100"/>)");
  dui::STrayIcon tray;
  // The offscreen platform has no tray, like a bare X server.
  EXPECT_FALSE(tray.Add(owner->GetHwnd(), 0, 4032, QIcon(app_.LoadPixmap(QStringLiteral("png:ID_LOGO"))),
                        QStringLiteral("tip")));
  // After the failed Add, IsAdded stays false and SetTip fails, yet Delete must still be callable.
  EXPECT_FALSE(tray.IsAdded());
  EXPECT_FALSE(tray.SetTip(QStringLiteral("other")));
  tray.Delete();
}

}  // namespace
