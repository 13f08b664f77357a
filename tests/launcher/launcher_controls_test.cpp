// The control and skin classes the launcher registers, drawn and driven for real.
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include "common/controls/link2.h"
#include "common/controls/radio_box2.h"
#include "common/controls/real_wnd2.h"
#include "common/controls/skin_vscrollbar2.h"
#include "common/controls/slider_bar2.h"
#include "common/dui/events.h"
#include "common/dui/skin_imglist.h"
#include "common/dui/static_text.h"
#include "launcher/launcher_classes.h"
#include "tests/common/dui/dui_fixture.h"

using namespace qr;

namespace {

using duitest::Render;

// Fixture on top of the shared dui test base: each test gets the base's application object with
// the launcher's classes already registered.
class LauncherControlsTest : public duitest::DuiTest {
 protected:
  // Runs before every test, so each tag and skin used below resolves through app_; the first test
  // calls it again on purpose to see how a second registration behaves.
  void SetUp() override { launcher::RegisterLauncherClasses(app_); }
};

// A horizontal strip of frames of one colour each.
QPixmap Strip(const std::vector<QColor>& colours, QSize frame) {
  // The strip is one frame wide per colour; four colours at 10x30, for example, give a 40x30
  // pixmap whose frame i covers x from i*10 to i*10+9.
  QPixmap strip(frame.width() * static_cast<int>(colours.size()), frame.height());
  QPainter painter(&strip);
  for (size_t i = 0; i < colours.size(); ++i)
    painter.fillRect(QRect(QPoint(static_cast<int>(i) * frame.width(), 0), frame), colours[i]);
  return strip;
}

// Stops at the first pixel of another colour; an image with no pixels counts as all of the given
// colour.
bool AllPixels(const QImage& image, QColor colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != colour) return false;
  return true;
}

// Window tags must each build a control and skin tags a skin; then a tag taken over beforehand
// must survive a second registration.
TEST_F(LauncherControlsTest, EveryTagMakesItsClassAndEarlierRegistrationsStay) {
  for (const char* tag : {"group2", "radio2", "colorbtn", "sliderbar2", "link2", "realwnd2"}) {
    std::unique_ptr<dui::SWindow> made(app_.CreateWindowByTag(QString::fromLatin1(tag), nullptr));
    EXPECT_NE(made, nullptr) << tag;
  }
  for (const char* tag : {"vscrollbar", "vscrollbar2", "imglist2", "colorskin"})
    EXPECT_NE(app_.CreateSkinByTag(QString::fromLatin1(tag)), nullptr) << tag;
  // A non-null skin alone is not enough here: the vscrollbar2 tag must make the launcher's own
  // scrollbar skin class.
  EXPECT_NE(dynamic_cast<controls::SSkinVScrollbar2*>(app_.CreateSkinByTag(QStringLiteral("vscrollbar2")).get()), nullptr);

  // A tag registered before keeps its class.
  app_.RegisterWindowClass<dui::SStatic>(QStringLiteral("link2"));
  // Registering again after link2 was bound to SStatic must not replace it, so the control made
  // below is no SLink2 and the cast yields null.
  launcher::RegisterLauncherClasses(app_);
  std::unique_ptr<dui::SWindow> link(app_.CreateWindowByTag(QStringLiteral("link2"), nullptr));
  EXPECT_NE(link, nullptr);
  EXPECT_EQ(dynamic_cast<controls::SLink2*>(link.get()), nullptr);
}

// Four 10x30 columns in the order line-up, line-down, thumb, rail; the ideal width is one column,
// 10.
TEST_F(LauncherControlsTest, VScrollbar2TakesEachPartFromItsOwnColumnInEveryState) {
  const std::vector<QColor> columns = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  controls::SSkinVScrollbar2 skin;
  skin.SetImage(Strip(columns, QSize(10, 30)));
  EXPECT_EQ(skin.IdealWidth(), 10);
  struct Case {
    dui::SbPart part;
    int column;  // -1: nothing drawn
  };
  for (const Case c : {Case{dui::SbPart::kLineUp, 0}, Case{dui::SbPart::kLineDown, 1},
                       Case{dui::SbPart::kThumb, 2}, Case{dui::SbPart::kRail, 3},
                       Case{dui::SbPart::kCorner, -1}, Case{dui::SbPart::kGripper, -1}}) {
    // Every state from kSbNormal to kSbInactive must give the same single-colour column, and the
    // black fill shows whether corner or gripper painted anything at all.
    for (int state = dui::kSbNormal; state <= dui::kSbInactive; ++state) {
      QImage image(10, 20, QImage::Format_ARGB32);
      image.fill(Qt::black);
      QPainter painter(&image);
      skin.DrawPart(painter, image.rect(), c.part, state, true);
      painter.end();
      const QColor expected = c.column < 0 ? QColor(Qt::black) : columns[c.column];
      EXPECT_TRUE(AllPixels(image, expected)) << "part " << static_cast<int>(c.part) << " state " << state;
    }
  }
}

// At speed 7 from 50: one notch away gives 43, two towards give 57, ten towards clamp at 100, one
// more towards stays at 100 unreported, twenty away clamp at 0.
TEST_F(LauncherControlsTest, SliderBar2WheelMovesAgainstTheStockDirectionAtItsSpeed) {
  auto host = MakeHost(R"(<window width="240" height="40">
      <sliderbar2 name="s" pos="10,10,@200,@20" min="0" max="100" value="50" scrollSpeed="7"/>
      <sliderbar name="stock" pos="10,30,@200,@10" min="0" max="100" value="50"/></window>)");
  auto* slider = host->FindChildByName2<controls::SSliderBar2>(QStringLiteral("s"));
  ASSERT_NE(slider, nullptr);
  // A non-numeric speed is refused and the value from the layout, 7, is kept.
  EXPECT_FALSE(slider->SetAttribute(QStringLiteral("scrollSpeed"), QStringLiteral("fast")));
  EXPECT_EQ(slider->GetScrollSpeed(), 7);
  std::vector<int> notified;
  slider->SubscribeEvent(dui::EventType::kPosChanged, this, [&](dui::SEvent& e) {
    notified.push_back(e.pos);
    return false;
  });
  // Sends the wheel event straight to the widget with a vertical angle delta; 120 is one notch,
  // positive meaning away from the user.
  const auto wheel = [](QWidget* target, int delta) {
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
  };
  struct Step {
    int delta;
    int value;
  };
  // Away from the user lowers, towards raises, clamped to the range.
  for (const Step s : {Step{120, 43}, Step{-240, 57}, Step{-120 * 10, 100}, Step{-120, 100}, Step{120 * 20, 0}}) {
    wheel(slider, s.delta);
    EXPECT_EQ(slider->GetValue(), s.value) << "delta " << s.delta;
  }
  EXPECT_EQ(notified, (std::vector<int>{43, 57, 100, 0})) << "a notch at the end moves nothing";

  // The stock slider goes the other way.
  auto* stock = host->FindChildByName2<dui::SSliderBar>(QStringLiteral("stock"));
  // From 50 one notch away raises the stock slider by one, where the launcher slider went down by
  // its speed.
  wheel(stock, 120);
  EXPECT_EQ(stock->GetValue(), 51);
}

// Three 40x20 frames red, green, blue serve as plain, hover and checked; the radio controls take
// their size from one frame.
TEST_F(LauncherControlsTest, RadioBox2DrawsItsSkinFrameByStateSizesToItAndDrawsNoFocusFrame) {
  auto skin = std::make_shared<dui::SSkinImgList>();
  skin->SetImage(Strip({Qt::red, Qt::green, Qt::blue}, QSize(40, 20)));
  skin->SetStates(3);
  skin->SetAttribute(QStringLiteral("name"), QStringLiteral("radio_skin"));
  app_.GetSkinPool().Add(skin);
  auto host = MakeHost(R"(<window width="200" height="60" colorBkgnd="#000000">
      <radio2 name="a" pos="10,10" skin="radio_skin"/>
      <radio2 name="b" pos="60,10" skin="radio_skin"/>
      <radio name="stock" pos="110,10,@80,@20" text="stock"/></window>)");
  auto* a = host->FindChildByName2<controls::SRadioBox2>(QStringLiteral("a"));
  auto* b = host->FindChildByName2<controls::SRadioBox2>(QStringLiteral("b"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The layout gives only a position, so the size comes from one skin frame.
  EXPECT_EQ(a->size(), QSize(40, 20)) << "sized by its skin";
  const auto frame_colour = [](QWidget* w) { return Render(w).pixelColor(35, 10); };  // right of the mark
  // (150,55) lies outside both radio2 controls, so a shows its plain frame; (45,20) falls inside a
  // at 10..50, and (95,20) inside b at 60..100.
  QTest::mouseMove(host->windowHandle(), QPoint(150, 55));
  ASSERT_TRUE(duitest::PumpUntil([&] { return frame_colour(a) == QColor(Qt::red); })) << "plain frame";

  QTest::mouseMove(host->windowHandle(), QPoint(45, 20));
  ASSERT_TRUE(duitest::PumpUntil([&] { return frame_colour(a) == QColor(Qt::green); })) << "hover frame";
  QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(45, 20));
  EXPECT_TRUE(a->IsChecked());
  // The checked frame wins over hover while the pointer is still on a.
  EXPECT_EQ(frame_colour(a), QColor(Qt::blue));
  QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(95, 20));
  EXPECT_TRUE(b->IsChecked());
  EXPECT_FALSE(a->IsChecked()) << "checking one unchecks its siblings";
  // With b checked and the pointer away, a falls back to its plain frame.
  QTest::mouseMove(host->windowHandle(), QPoint(150, 55));
  ASSERT_TRUE(duitest::PumpUntil([&] { return frame_colour(a) == QColor(Qt::red); }));

  // Focus changes the stock button's drawing, not this one's.
  auto* stock = host->FindChildByName2<dui::SRadioBox>(QStringLiteral("stock"));
  // Both renders are taken before focus moves, so each later render is compared with its own
  // unfocused drawing.
  const QImage a_before = Render(a), stock_before = Render(stock);
  a->setFocus();
  EXPECT_EQ(Render(a), a_before);
  stock->setFocus();
  ASSERT_TRUE(stock->hasFocus());
  EXPECT_NE(Render(stock), stock_before);
}

// Gives each real window a fresh plain widget and records every control whose window is destroyed.
class CountingRealWndHandler : public dui::IRealWndHandler {
 public:
  QWidget* OnRealWndCreate(dui::SRealWnd*) override { return new QWidget(); }
  void OnRealWndDestroy(dui::SRealWnd* control) override { destroyed.push_back(control); }
  bool OnRealWndSize(dui::SRealWnd*) override { return false; }
  std::vector<dui::SRealWnd*> destroyed;
};

// The insets of 10 on each side make the control 280x180 in a 300x200 host and 400x240 once the
// host is 420x260; its window must follow.
TEST_F(LauncherControlsTest, RealWnd2KeepsItsWindowFillingItAndReportsItsEnd) {
  CountingRealWndHandler handler;
  app_.SetRealWndHandler(&handler);
  auto host = MakeHost(R"(<window width="300" height="200">
      <realwnd2 name="r" pos="10,10,-10,-10" wndclass="preview"/></window>)");
  auto* real = host->FindChildByName2<controls::SRealWnd2>(QStringLiteral("r"));
  ASSERT_NE(real, nullptr);
  ASSERT_NE(real->GetRealWnd(), nullptr);
  EXPECT_EQ(real->GetWndClass(), u"preview");
  EXPECT_EQ(real->GetRealWnd()->geometry(), real->rect());
  host->SetWindowPos(QRect(host->pos(), QSize(420, 260)));
  ASSERT_TRUE(duitest::PumpUntil([&] { return real->size() == QSize(400, 240); }));
  EXPECT_EQ(real->GetRealWnd()->geometry(), QRect(0, 0, 400, 240));

  EXPECT_TRUE(handler.destroyed.empty());
  // Destroying the host takes the control with it, which must report its end to the handler
  // exactly once.
  host.reset();
  EXPECT_EQ(handler.destroyed.size(), 1u);
  // Cleared because the handler lives on this test's stack and app_ would otherwise keep pointing
  // at it.
  app_.SetRealWndHandler(nullptr);
}

}  // namespace
