// The program's own controls and skins, drawn and driven for real.
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <pugixml.hpp>

#include "common/controls/color_button.h"
#include "common/controls/color_skin.h"
#include "common/controls/edit2.h"
#include "common/controls/group2.h"
#include "common/controls/register.h"
#include "common/controls/skin_imglist2.h"
#include "common/controls/skin_vscrollbar.h"
#include "common/controls/tab_ctrl1.h"
#include "common/dui/scroll_bar.h"
#include "tests/common/dui/dui_fixture.h"

using namespace qr;

namespace {

using duitest::Render;

// Registers the program's controls with the fixture's application before loading the gallery, so
// every test's layouts can use the program's tags and skins.
class ProgramControlsTest : public duitest::DuiTest {
 protected:
  void SetUp() override {
    controls::RegisterProgramControls(app_);
    LoadGallery();
  }
};

template <class Skin>
std::shared_ptr<Skin> SkinFromXml(const char* xml) {
  pugi::xml_document doc;
  // A parse failure fails the test, but the skin is still initialised from whatever element the
  // document holds.
  EXPECT_TRUE(doc.load_string(xml));
  auto skin = std::make_shared<Skin>();
  skin->InitFromXml(doc.document_element());
  return skin;
}

// Draws `state` of `skin` into a black image.
QImage DrawSkin(const dui::ISkinObj& skin, int state, QSize size = QSize(20, 20), int alpha = 255) {
  // Untouched pixels stay black, so a skin that draws nothing for a state shows up as an all-black
  // image.
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  skin.Draw(painter, QRect(QPoint(), size), state, alpha);
  return image;
}

// Compares the full colour, alpha included; an empty image passes.
bool AllPixels(const QImage& image, QColor color) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != color) return false;
  return true;
}

// A frame strip: frame i filled with colours[i].
QPixmap Strip(const std::vector<QColor>& colours, QSize frame, bool vertical = false) {
  const int n = static_cast<int>(colours.size());
  // Example: three colours with 6 x 6 frames give an 18 x 6 strip, with frame 1 covering x 6 to
  // 11.
  QPixmap strip(vertical ? QSize(frame.width(), frame.height() * n) : QSize(frame.width() * n, frame.height()));
  QPainter painter(&strip);
  for (int i = 0; i < n; ++i)
    painter.fillRect(vertical ? QRect(QPoint(0, i * frame.height()), frame) : QRect(QPoint(i * frame.width(), 0), frame),
                     colours[i]);
  return strip;
}

TEST_F(ProgramControlsTest, ColorButtonPaintsItsWholeAreaInTheColourAndIgnoresAnEmptyOne) {
  // The black background makes any pixel the button leaves unpainted fail AllPixels, which also
  // shows that the caption is not drawn.
  auto host = MakeHost(R"(<window width="100" height="60" colorBkgnd="#000000">
      <colorbtn name="c" pos="10,10,@40,@24" btncolor="#00ff00" text="never drawn"/></window>)");
  auto* button = host->FindChildByName2<controls::SColorButton>(QStringLiteral("c"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(AllPixels(Render(button), QColor(0, 255, 0)));

  // An empty colour is refused and the button keeps the previous one.
  EXPECT_FALSE(button->SetAttribute(QStringLiteral("btncolor"), QString()));
  EXPECT_EQ(button->GetColor(), QColor(0, 255, 0));
  EXPECT_TRUE(AllPixels(Render(button), QColor(0, 255, 0)));

  EXPECT_TRUE(button->SetAttribute(QStringLiteral("btncolor"), QStringLiteral("#ff0000")));
  EXPECT_TRUE(AllPixels(Render(button), QColor(255, 0, 0)));
  button->SetColor(QColor(0x12, 0x34, 0x56));
  EXPECT_TRUE(AllPixels(Render(button), QColor(0x12, 0x34, 0x56)));

  // After the colour checks, a real mouse click on the host window must reach the button's click
  // subscription exactly once.
  int clicks = 0;
  button->SubscribeEvent(dui::EventType::kClick, this, [&](dui::SEvent&) { return ++clicks > 0; });
  QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ProgramControlsTest, DigitEditTakesOnlyTypedDigitsAndStillEdits) {
  auto host = MakeHost(R"(<window width="200" height="50">
      <edit2 name="room" pos="10,10,@150,@26" cueText="请输入房间号" maxBuf="6"/></window>)");
  auto* edit = host->FindChildByName2<controls::SEdit2>(QStringLiteral("room"));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  duitest::Settle();
  // Letters are dropped as they are typed, so of "abc12x3" only 1, 2 and 3 remain.
  for (char c : std::string("abc12x3")) QTest::keyClick(host->windowHandle(), c);
  EXPECT_EQ(edit->GetWindowText(), u"123");
  QTest::keyClick(host->windowHandle(), Qt::Key_Backspace);
  EXPECT_EQ(edit->GetWindowText(), u"12");
  QTest::keyClick(host->windowHandle(), Qt::Key_Left);
  // Left puts the caret between 1 and 2, so the 9 is inserted there and not appended.
  QTest::keyClick(host->windowHandle(), '9');
  EXPECT_EQ(edit->GetWindowText(), u"192");

  // Text an input method commits is filtered the same way.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("4房5"));
  QCoreApplication::sendEvent(edit->GetLineEdit(), &commit);
  // The commit lands at the caret after the 9 and its non-digit is dropped, giving 1 9 4 5 2,
  // still within maxBuf 6.
  EXPECT_EQ(edit->GetWindowText(), u"19452");
}

TEST_F(ProgramControlsTest, TabDotShowsOnItemOneOnlyWhileItIsNotTheCurrentPage) {
  auto host = MakeHost(R"(<window width="400" height="200">
      <tabctrl1 name="tab" pos="0,0,-0,-0" tabWidth="170" tabHeight="40" curSel="0"
                tabSkin="_skin.asscho.sep" SSiconSkin="skin_round" SSIsDraw="0">
        <page title=""/><page title=""/>
      </tabctrl1></window>)");
  auto* tab = host->FindChildByName2<controls::STabCtrl1>(QStringLiteral("tab"));
  ASSERT_NE(tab, nullptr);
  const QRect dot = tab->DotRect();
  // The dot lies in item 1, which spans x 170 to 339: it is 130 pixels in and 10 down, 8 x 8 in
  // size.
  EXPECT_EQ(dot, QRect(170 + 130, 10, 8, 8));
  const auto dot_red = [&] {
    // Only the dot's centre pixel is checked, and a strongly red pixel there means the dot is
    // drawn.
    const QColor c = Render(tab).pixelColor(dot.center());
    return c.red() > 200 && c.green() < 100;
  };
  EXPECT_FALSE(dot_red());  // switched off by the layout
  EXPECT_TRUE(tab->SetAttribute(QStringLiteral("SSIsDraw"), QStringLiteral("1")));
  EXPECT_TRUE(dot_red());
  ASSERT_TRUE(tab->SetCurSel(1));
  EXPECT_FALSE(dot_red());  // item 1 is the current page
  ASSERT_TRUE(tab->SetCurSel(0));
  EXPECT_TRUE(dot_red());
  const QImage with_dot = Render(tab);
  EXPECT_TRUE(tab->SetAttribute(QStringLiteral("SSIsDraw"), QStringLiteral("0")));
  EXPECT_FALSE(dot_red());
  // Item 0 never carries the dot: its drawing does not depend on the switch.
  const QImage without_dot = Render(tab);
  EXPECT_EQ(with_dot.copy(0, 0, 170, 40), without_dot.copy(0, 0, 170, 40));
}

TEST_F(ProgramControlsTest, TabIconsSitAtTheirFixedPlacesOnTheFirstTwoItems) {
  auto host = MakeHost(R"(<window width="400" height="200">
      <tabctrl1 name="tab" pos="0,0,-0,-0" tabWidth="170" tabHeight="40" iconSkin="skin.swatch">
        <page/><page/>
      </tabctrl1></window>)");
  auto* tab = host->FindChildByName(QStringLiteral("tab"));
  const QImage image = Render(tab);
  // skin.swatch is 40 x 10: state 0 (item 0) green, state 1 (item 1) amber.
  EXPECT_EQ(image.pixelColor(45 + 5, 12 + 5), QColor(0x2e, 0x7d, 0x32));
  EXPECT_EQ(image.pixelColor(170 + 20 + 5, 12 + 5), QColor(0xf9, 0xa8, 0x25));
  EXPECT_NE(image.pixelColor(45 + 5, 12 + 12), QColor(0x2e, 0x7d, 0x32));  // 10 high only
}

TEST_F(ProgramControlsTest, ColorSkinStripsStatesSolidAndRejectedValues) {
  auto skin = SkinFromXml<controls::SScolorSkin>(
      R"(<colorskin name="s" colorNormal="#ff0000" colorHover="#00ff00" colorDown="#0000ff"
                    colorDisable="#ffff00" width="40" height="10" bSolid="0"/>)");
  EXPECT_EQ(skin->GetStates(), 4);
  EXPECT_EQ(skin->GetSkinSize(), QSize(40, 10));
  const QColor expected[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  for (int state = 0; state < 4; ++state)
    EXPECT_TRUE(AllPixels(DrawSkin(*skin, state), expected[state])) << state;
  // State 4 is past the last state and draws nothing, leaving the black background.
  EXPECT_TRUE(AllPixels(DrawSkin(*skin, 4), Qt::black));  // no fifth state
  // Drawn at alpha 128 over black, the red channel comes out at about half, 128 within 2.
  const QColor half = DrawSkin(*skin, 0, QSize(4, 4), 128).pixelColor(1, 1);
  EXPECT_NEAR(half.red(), 128, 2);

  // Strips run to the right edge; later ones paint over earlier ones.
  const QImage& strips = skin->GetStrips();
  // Example: with 40 pixels and four colours, red ends at x 9 and green begins at x 10, and
  // yellow, drawn last, holds the corner (39, 9).
  EXPECT_EQ(strips.pixelColor(9, 0), QColor(Qt::red));
  EXPECT_EQ(strips.pixelColor(10, 0), QColor(Qt::green));
  EXPECT_EQ(strips.pixelColor(39, 9), QColor(Qt::yellow));

  // An empty colour value is refused, and state 0 keeps red.
  EXPECT_FALSE(skin->SetAttribute(QStringLiteral("colorNormal"), QString()));
  EXPECT_EQ(skin->GetColor(0), QColor(Qt::red));

  auto solid = SkinFromXml<controls::SScolorSkin>(
      R"(<colorskin colorNormal="#123456" colorHover="#ffffff" width="8" height="8" bSolid="1"/>)");
  // With bSolid set, every state draws the normal colour, including state 7, which lies beyond the
  // four.
  for (int state : {0, 1, 3, 7})
    EXPECT_TRUE(AllPixels(DrawSkin(*solid, state), QColor(0x12, 0x34, 0x56))) << state;
}

TEST_F(ProgramControlsTest, ColorSkinWithSolidFirstKeepsDefaultsAndSizeZero) {
  auto skin = SkinFromXml<controls::SScolorSkin>(
      R"(<colorskin bSolid="0" colorNormal="#ff0000" width="40" height="10"/>)");
  // bSolid read before width and height builds the strips while the size is still zero, so every
  // state draws nothing.
  EXPECT_TRUE(skin->HasStrips());
  EXPECT_EQ(skin->GetStrips().size(), QSize(0, 0));
  for (int state = 0; state < 4; ++state) EXPECT_TRUE(AllPixels(DrawSkin(*skin, state), Qt::black));

  controls::SScolorSkin defaults;
  // These are the colours a skin has before any attribute is read.
  const QColor expected[] = {QColor(0xee, 0xee, 0xee), QColor(0xd6, 0xd6, 0xd6),
                             QColor(0xee, 0xee, 0xee), QColor(0xe0, 0xe0, 0xe0)};
  for (int state = 0; state < 4; ++state) EXPECT_EQ(defaults.GetColor(state), expected[state]);
  EXPECT_TRUE(AllPixels(DrawSkin(defaults, 0), Qt::black));  // no strips until "bSolid"
}

TEST_F(ProgramControlsTest, ImageList2MapsStatesToFramesByGroups) {
  auto skin = SkinFromXml<controls::SSkinImgList2>(R"(<imglist2 states="4" mul_states="2" ctrl_states="4"/>)");
  const std::vector<QColor> frames = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  skin->SetImage(Strip(frames, QSize(6, 6)));
  // Each state is checked both through FrameForState and through the pixels drawn, so a correct
  // frame number drawn from the wrong part of the strip also fails.
  const int expected[] = {0, 1, 0, 0, 2, 3};
  for (int state = 0; state < 6; ++state) {
    EXPECT_EQ(skin->FrameForState(state), expected[state]) << state;
    EXPECT_TRUE(AllPixels(DrawSkin(*skin, state, QSize(6, 6)), frames[expected[state]])) << state;
  }
  auto defaults = SkinFromXml<controls::SSkinImgList2>(R"(<imglist2 states="4"/>)");
  defaults->SetImage(Strip(frames, QSize(6, 6)));
  // Without mul_states and ctrl_states, every state draws frame 0.
  for (int state = 0; state < 4; ++state) EXPECT_EQ(defaults->FrameForState(state), 0);

  auto broken = SkinFromXml<controls::SSkinImgList2>(R"(<imglist2 states="4" ctrl_states="0"/>)");
  broken->SetImage(Strip(frames, QSize(6, 6)));
  // ctrl_states="0" leaves no valid frame, so FrameForState gives -1 and nothing is drawn.
  EXPECT_EQ(broken->FrameForState(1), -1);
  EXPECT_TRUE(AllPixels(DrawSkin(*broken, 1, QSize(6, 6)), Qt::black));
}

TEST_F(ProgramControlsTest, VerticalScrollbarSkinPartsAndHorizontalBarsDrawNothing) {
  // 4 columns x 2 rows of 6 x 10 cells; row 0 thumbs, row 1 column 0 the rail.
  QPixmap image(24, 20);
  {
    QPainter painter(&image);
    const QColor thumbs[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int c = 0; c < 4; ++c) painter.fillRect(c * 6, 0, 6, 10, thumbs[c]);
    painter.fillRect(0, 10, 24, 10, Qt::magenta);
  }
  auto skin = std::make_shared<controls::SSkinVScrollbar>();
  skin->SetImage(image);
  EXPECT_EQ(skin->GetStates(), 4);
  EXPECT_EQ(skin->IdealWidth(), 6);
  using dui::SbPart;
  // The rail is the same cell for any state: state 2 still gives row 1, column 0.
  EXPECT_EQ(skin->GetPartRect(SbPart::kRail, 2, true), QRect(0, 10, 6, 10));
  for (int state = 0; state < 4; ++state)
    EXPECT_EQ(skin->GetPartRect(SbPart::kThumb, state, true), QRect(state * 6, 0, 6, 10));
  // With four states, the inactive thumb and the out-of-range state 9 both fall back to column 0.
  EXPECT_EQ(skin->GetPartRect(SbPart::kThumb, dui::kSbInactive, true), QRect(0, 0, 6, 10));
  EXPECT_EQ(skin->GetPartRect(SbPart::kThumb, 9, true), QRect(0, 0, 6, 10));
  // Parts that have no cell in this image give empty rectangles.
  for (SbPart part : {SbPart::kLineUp, SbPart::kLineDown, SbPart::kCorner, SbPart::kGripper})
    EXPECT_TRUE(skin->GetPartRect(part, 0, true).isEmpty());
  // Asked for the horizontal direction (false), the skin gives no part at all.
  for (SbPart part : {SbPart::kRail, SbPart::kThumb, SbPart::kLineUp})
    EXPECT_TRUE(skin->GetPartRect(part, 0, false).isEmpty());

  controls::SSkinVScrollbar five;  // a fifth column is the inactive state
  five.SetImage(QPixmap(30, 20));
  five.SetStates(5);
  // With five states, the inactive thumb takes the fifth column, at x 24.
  EXPECT_EQ(five.GetPartRect(SbPart::kThumb, dui::kSbInactive, true), QRect(24, 0, 6, 10));

  const auto draw_bar = [&](Qt::Orientation orientation, QSize size) {
    QWidget parent;
    parent.resize(size);
    auto* bar = new dui::SScrollBar(orientation, &parent);
    bar->setGeometry(QRect(QPoint(), size));
    bar->SetSkin(skin);
    bar->SetRange(100, 50);
    QImage out(size, QImage::Format_ARGB32);
    out.fill(Qt::black);
    bar->render(&out, QPoint(), QRegion(), QWidget::DrawChildren);  // the bar's own drawing only
    return out;
  };
  // A horizontal bar finds no horizontal parts in the skin and leaves everything black.
  EXPECT_TRUE(AllPixels(draw_bar(Qt::Horizontal, QSize(120, 6)), Qt::black));
  const QImage vertical = draw_bar(Qt::Vertical, QSize(6, 120));
  // The samples fall inside the thumb near the top and inside the rail near the bottom of the
  // 120-pixel bar.
  EXPECT_EQ(vertical.pixelColor(3, 2), QColor(Qt::red));       // thumb at the top
  EXPECT_EQ(vertical.pixelColor(3, 110), QColor(Qt::magenta));  // rail below it

  controls::SSkinVScrollbar empty;  // no image: asserts and gives nothing
  EXPECT_TRUE(empty.GetPartRect(SbPart::kThumb, 0, true).isEmpty());
}

TEST_F(ProgramControlsTest, Group2DrawsItsFrameOnlyWhenAskedAndKeepsItOffTheText) {
  auto host = MakeHost(R"(<window width="220" height="120" colorBkgnd="#000000">
      <group2 name="g" pos="10,10,@200,@100" text="Group" colorText="#ffffff"
              colorLine1="#ff0000" colorLine2="#0000ff" round="0"/></window>)");
  auto* group = host->FindChildByName2<controls::SGroup2>(QStringLiteral("g"));
  ASSERT_NE(group, nullptr);
  const int text_height = QFontMetrics(group->font()).height();
  // Example: a font 16 pixels high puts the frame's top edge at row 9, through the middle of the
  // caption line.
  const int frame_top = text_height / 2 + 1;
  const auto count = [](const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
  };
  // Without groupborder, neither frame colour appears anywhere.
  EXPECT_EQ(count(Render(group), Qt::red), 0);
  EXPECT_EQ(count(Render(group), Qt::blue), 0);

  ASSERT_TRUE(group->SetAttribute(QStringLiteral("groupborder"), QStringLiteral("1")));
  const QImage framed = Render(group);
  EXPECT_EQ(framed.pixelColor(1, 60), QColor(Qt::red));    // line 1 inside
  EXPECT_EQ(framed.pixelColor(0, 60), QColor(Qt::blue));   // line 2 one pixel out
  EXPECT_EQ(framed.pixelColor(150, frame_top), QColor(Qt::red));
  EXPECT_NE(framed.pixelColor(24, frame_top), QColor(Qt::red));  // the gap under the text
  EXPECT_EQ(framed.pixelColor(198, 60), QColor(Qt::red));   // right edge of line 1
  EXPECT_EQ(framed.pixelColor(199, 60), QColor(Qt::blue));  // and of line 2
  EXPECT_EQ(framed.pixelColor(100, 99), QColor(Qt::red));   // the bottom edge stays inside
  EXPECT_EQ(framed.pixelColor(100, 98), QColor(Qt::blue));  // line 2 one pixel above it
}

TEST_F(ProgramControlsTest, RegistrationMapsTagsAndCanKeepExistingOnes) {
  // A plain window class is registered under edit2 first, to show which registration wins.
  struct Other : dui::SWindow {
    using dui::SWindow::SWindow;
  };
  app_.RegisterWindowClass<Other>(QStringLiteral("edit2"));
  // With false, an existing tag keeps its class, so edit2 still makes an Other.
  controls::RegisterProgramControls(app_, false);
  std::unique_ptr<dui::SWindow> kept(app_.CreateWindowByTag(QStringLiteral("edit2"), nullptr));
  EXPECT_NE(dynamic_cast<Other*>(kept.get()), nullptr);
  // With true, the program's classes replace the existing ones.
  controls::RegisterProgramControls(app_, true);
  std::unique_ptr<dui::SWindow> edit(app_.CreateWindowByTag(QStringLiteral("edit2"), nullptr));
  EXPECT_NE(dynamic_cast<controls::SEdit2*>(edit.get()), nullptr);
  std::unique_ptr<dui::SWindow> tab(app_.CreateWindowByTag(QStringLiteral("tabctrl1"), nullptr));
  EXPECT_NE(dynamic_cast<controls::STabCtrl1*>(tab.get()), nullptr);
  // Skins are looked up by tag through the same registration.
  EXPECT_NE(std::dynamic_pointer_cast<controls::SSkinImgList2>(app_.CreateSkinByTag(QStringLiteral("imglist2"))),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<controls::SScolorSkin>(app_.CreateSkinByTag(QStringLiteral("colorskin"))),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<controls::SSkinVScrollbar>(app_.CreateSkinByTag(QStringLiteral("vscrollbar"))),
            nullptr);
  std::unique_ptr<dui::SWindow> color(app_.CreateWindowByTag(QStringLiteral("colorbtn"), nullptr));
  EXPECT_NE(dynamic_cast<controls::SColorButton*>(color.get()), nullptr);
  std::unique_ptr<dui::SWindow> group(app_.CreateWindowByTag(QStringLiteral("group2"), nullptr));
  EXPECT_NE(dynamic_cast<controls::SGroup2*>(group.get()), nullptr);
}

}  // namespace
