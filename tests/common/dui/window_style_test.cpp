// Window styles on a real X server: click-through switched at run time, topmost, tool
// window and opacity, all without creating the window again.
#include <QProcess>
#include <QWindow>

#include "tests/common/dui/dui_fixture.h"

using namespace qr;

namespace {

// Host window that counts the left-button presses it receives, so a test can tell which of two
// stacked windows a real pointer click reached.
class ClickCounter : public dui::SHostWnd {
 public:
  bool ProcessWindowMessage(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam,
                            win::LRESULT& result) override {
    if (msg == win::WM_LBUTTONDOWN) ++clicks;
    // Every message still goes to the base host, so counting never changes how the window handles
    // the click.
    return dui::SHostWnd::ProcessWindowMessage(msg, wparam, lparam, result);
  }
  int clicks = 0;
};

// A click of the X server's pointer at a screen point (xdotool, like a person's click).
void ClickAt(QPoint screen) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
  // Waits at most 10 s for xdotool; if it is missing or the click fails, the test stops here and
  // shows its error output.
  ASSERT_TRUE(xdotool.waitForFinished(10000));
  ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

class WindowStyleTest : public duitest::DuiTest {
 protected:
  std::unique_ptr<ClickCounter> ShowAt(const char* title, QRect rect) {
    auto host = std::make_unique<ClickCounter>();
    EXPECT_TRUE(host->CreateFromXml(QStringLiteral(R"(<window title="%1" width="%2" height="%3" colorBkgnd="#336699"/>)")
                                        .arg(QString::fromLatin1(title))
                                        .arg(rect.width())
                                        .arg(rect.height())
                                        .toUtf8()));
    host->SetWindowPos(rect);
    host->ShowWindow(dui::SW_SHOWNORMAL);
    // Pumps events until the X server reports the window exposed; a click sent earlier could land
    // before the window is on screen.
    EXPECT_TRUE(duitest::PumpUntil([&] { return host->windowHandle()->isExposed(); }));
    duitest::Settle();
    return host;
  }
};

TEST_F(WindowStyleTest, ClickThroughSwitchesAtRunTimeAndClicksReachTheWindowBelow) {
  auto below = ShowAt("below", QRect(100, 100, 300, 300));
  auto above = ShowAt("above", QRect(150, 150, 200, 200));
  const WId native = above->winId();
  // (250, 250) lies inside both windows: below spans 100..400 and above spans 150..350, so the
  // click lands on whichever window takes input there.
  const QPoint target(250, 250);

  ClickAt(target);
  ASSERT_TRUE(duitest::PumpUntil([&] { return above->clicks == 1; }));
  EXPECT_EQ(below->clicks, 0);

  // Switched on the live window; the winId check at the end shows it was not created again.
  above->SetClickThrough(true);
  EXPECT_TRUE(above->IsClickThrough());
  // Gives the X server time to apply the change before the next click is sent.
  duitest::Settle();
  ClickAt(target);
  ASSERT_TRUE(duitest::PumpUntil([&] { return below->clicks == 1; }));
  EXPECT_EQ(above->clicks, 1);

  above->SetClickThrough(false);
  duitest::Settle();
  ClickAt(target);
  ASSERT_TRUE(duitest::PumpUntil([&] { return above->clicks == 2; }));
  EXPECT_EQ(below->clicks, 1);

  EXPECT_EQ(above->winId(), native);
  EXPECT_TRUE(above->isVisible());
}

TEST_F(WindowStyleTest, TopmostToolWindowAndOpacityChangeTheLiveWindow) {
  auto host = ShowAt("styled", QRect(50, 50, 200, 120));
  const WId native = host->winId();
  host->SetTopmost(true);
  host->SetToolWindow(true);
  host->SetWindowAlpha(223);
  duitest::Settle();
  EXPECT_TRUE(dui::HasTopmostStyle(host.get()));
  EXPECT_TRUE(dui::HasToolWindowStyle(host.get()));
  EXPECT_EQ(host->GetWindowAlpha(), 223);
  EXPECT_EQ(host->winId(), native);
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(host->GetWindowRect(), QRect(50, 50, 200, 120));

  host->SetWindowPos(QRect(460, 80, 200, 120));
  duitest::Settle();
  EXPECT_EQ(host->GetWindowRect().topLeft(), QPoint(460, 80));
  // The rectangle registered under the window's handle must follow the move too, not only the Qt
  // geometry.
  const auto registered = win::GetWindowRect(host->GetHwnd());
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->left, 460);
  EXPECT_EQ(registered->width(), 200);
}

}  // namespace
