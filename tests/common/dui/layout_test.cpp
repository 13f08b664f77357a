// Layout dialect: placement by pos/size, building a window with its named children,
// attributes at run time.
#include <QPainter>

#include "common/dui/button.h"
#include "common/dui/edit.h"
#include "common/dui/layout_pos.h"
#include "common/dui/static_text.h"
#include "tests/common/dui/dui_fixture.h"

using namespace qr;

namespace {

using dui::ComputeRect;
using dui::LayoutPos;

// Each case parses a pos, plus an optional size, and resolves it against a 200x100 parent, a
// previous sibling whose far edges are at (40,30), and a 50x16 preferred size. "|-20,|-10,|20,|10"
// offsets from the parent's centre (100,50), giving 80,40 to 120,60. "[5,[0,@30,@10" starts 5 past
// the sibling's right edge 40 and at its bottom 30, giving (45,30,30,10). Percentages take
// fractions of 200 and 100. With two coordinates the preferred size is used, and a size of -1
// stretches to the parent's right edge: 200 - 10 = 190.
TEST(LayoutPosTest, EachCoordinateKindResolvesAgainstParentAndPreviousSibling) {
  const QRect parent(0, 0, 200, 100);
  const QRect previous(10, 10, 30, 20);  // far edges at x 40, y 30
  const QSize preferred(50, 16);
  struct Case {
    const char* pos;
    const char* size;
    QRect expected;
  } cases[] = {
      {"10,20,-10,-20", nullptr, QRect(10, 20, 180, 60)},
      {"-50,-30,-0,-0", nullptr, QRect(150, 70, 50, 30)},
      {"|-20,|-10,|20,|10", nullptr, QRect(80, 40, 40, 20)},
      {"%25,%50,%75,%100", nullptr, QRect(50, 50, 100, 50)},
      {"[5,[0,@30,@10", nullptr, QRect(45, 30, 30, 10)},
      {"10,10", nullptr, QRect(10, 10, 50, 16)},
      {"10,10", "-1,20", QRect(10, 10, 190, 20)},
      {"-60,5", "40,40", QRect(140, 5, 40, 40)},
      {"30,30,10,10", nullptr, QRect(30, 30, 0, 0)},  // inverted: empty, never negative
  };
  for (const Case& c : cases) {
    LayoutPos pos;
    ASSERT_TRUE(dui::ParsePos(QString::fromLatin1(c.pos), pos)) << c.pos;
    if (c.size) {
      ASSERT_TRUE(dui::ParseLayoutSize(QString::fromLatin1(c.size), pos));
    }
    EXPECT_EQ(ComputeRect(pos, parent, previous, preferred), c.expected) << c.pos;
  }
  EXPECT_EQ(ComputeRect(LayoutPos{}, parent, previous, preferred), parent);  // fills
}

// After one good parse, each malformed string is rejected and the 1,2,3,4 placement survives:
// corners (1,2) and (3,4) give a 2x2 rect.
TEST(LayoutPosTest, MalformedValuesAreRejectedAndKeepThePreviousPlacement) {
  LayoutPos pos;
  ASSERT_TRUE(dui::ParsePos(u"1,2,3,4", pos));
  for (const char* bad : {"1,2,3", "a,b", "@5,0", "--3,0", "", "1,2,3,4,5", "|x,0"}) {
    EXPECT_FALSE(dui::ParsePos(QString::fromLatin1(bad), pos)) << bad;
    EXPECT_EQ(ComputeRect(pos, QRect(0, 0, 10, 10), {}, {}), QRect(1, 2, 2, 2)) << bad;
  }
  // A size with only one value is rejected as well.
  EXPECT_FALSE(dui::ParseLayoutSize(u"10", pos));
}

// The root fixes both min and max size to its 300x200 size. The panel starts hidden and holds
// "deep" one level down. The button gets id 9, so it can be found by id as well as by name.
constexpr const char* kLayout = R"(
<window name="main" title="layoutWindow" width="300" height="200" minsize="300,200"
        maxsize="300,200" margin="5,6,7,8" colorBkgnd="#102030" toolWindow="1">
  <text name="label" pos="10,10,@100,@20" text="你好" colorText="#ff0000" font="size:18"/>
  <imgbtn name="btn" id="9" pos="-90,-40,-10,-10" text="OK"/>
  <edit name="input" pos="10,40,@120,@24" cueText="type here" maxBuf="6"/>
  <window name="panel" pos="0,80,-0,-50" visible="0">
    <text name="deep" pos="[4,0,@20,@20"/>
  </window>
</window>)";

class LayoutTest : public duitest::DuiTest {};

TEST_F(LayoutTest, HostBuildsFromLayoutWithNamedChildrenRootAttributesAndPlacement) {
  auto host = MakeHost(kLayout);
  EXPECT_EQ(host->GetTitle(), u"layoutWindow");
  EXPECT_EQ(host->size(), QSize(300, 200));
  EXPECT_EQ(host->minimumSize(), QSize(300, 200));
  EXPECT_EQ(host->GetMargin(), QMargins(5, 6, 7, 8));
  EXPECT_TRUE(dui::HasToolWindowStyle(host.get()));

  auto* label = host->FindChildByName2<dui::SStatic>(QStringLiteral("label"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetWindowText(), u"你好");
  EXPECT_EQ(label->geometry(), QRect(10, 10, 100, 20));
  EXPECT_EQ(label->font().pixelSize(), 18);
  EXPECT_EQ(label->GetTextColor(dui::kStateNormal), QColor(255, 0, 0));

  EXPECT_EQ(host->FindChildByName2<dui::SEdit>(QStringLiteral("label")), nullptr);  // typed
  auto* button = host->FindChildByName2<dui::SImageButton>(QStringLiteral("btn"));
  ASSERT_NE(button, nullptr);
  // "-90,-40,-10,-10" counts from the far edges of the 300x200 window: left 210, top 160, right
  // 290, bottom 190, which is 80x30.
  EXPECT_EQ(button->geometry(), QRect(210, 160, 80, 30));
  EXPECT_EQ(host->FindChildByID(9), button);

  auto* input = host->FindChildByName2<dui::SEdit>(QStringLiteral("input"));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetTextLimit(), 6);

  {
    dui::SWindow* panel = host->FindChildByName(QStringLiteral("panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsVisibleSelf());
    EXPECT_NE(host->FindChildByName(QStringLiteral("deep")), nullptr);
    EXPECT_EQ(host->FindChildByName(QStringLiteral("deep"), 1), nullptr);  // one level only
    EXPECT_EQ(host->FindChildByName(QStringLiteral("missing")), nullptr);
    panel->SetVisible(true);
    // Once shown, "0,80,-0,-50" spans the full width of 300 and runs from y 80 to 200 - 50 = 150,
    // so it is 70 high.
    EXPECT_EQ(panel->geometry(), QRect(0, 80, 300, 70));
  }
}

TEST_F(LayoutTest, MalformedOrMissingLayoutCreatesNothing) {
  dui::SHostWnd broken;
  // The text element is never closed, so parsing fails and no window is created.
  EXPECT_FALSE(broken.CreateFromXml("<window><text></window>"));
  EXPECT_FALSE(broken.IsWindowCreated());
  // A layout name no provider knows makes Create fail.
  dui::SHostWnd missing(QStringLiteral("LAYOUT:NO_SUCH_LAYOUT"));
  EXPECT_FALSE(missing.Create());
}

TEST_F(LayoutTest, AttributesChangeAtRunTimeAndRejectedValuesKeepThePreviousOne) {
  auto host = MakeHost(R"(<window width="120" height="60" colorBkgnd="#000000">
      <text name="t" pos="0,0,-0,-0" colorBkgnd="#ffffff" colorText="#00ff00"/></window>)");
  auto* text = host->FindChildByName(QStringLiteral("t"));
  ASSERT_NE(text, nullptr);

  EXPECT_TRUE(text->SetAttribute(QStringLiteral("colorText"), QStringLiteral("#0000ff")));
  // Both the malformed colour and the empty string return false, and the blue set on the line
  // above remains.
  EXPECT_FALSE(text->SetAttribute(QStringLiteral("colorText"), QStringLiteral("#zz")));
  EXPECT_FALSE(text->SetAttribute(QStringLiteral("colorText"), QString()));
  EXPECT_EQ(text->GetTextColor(dui::kStateNormal), QColor(0, 0, 255));

  EXPECT_TRUE(text->SetAttribute(QStringLiteral("font"), QStringLiteral("size:20")));
  EXPECT_EQ(text->font().pixelSize(), 20);
  // An unknown attribute name is rejected rather than ignored.
  EXPECT_FALSE(text->SetAttribute(QStringLiteral("noSuchAttribute"), QStringLiteral("1")));

  // "alpha" blends the white control over the black window.
  const auto centre_grey = [&] { return duitest::Render(host.get()).pixelColor(60, 30).red(); };
  // The white text control covers a black window. At full opacity the centre's red channel reads
  // 255, at alpha 128 about 128, and at alpha 0 it reads 0.
  EXPECT_EQ(centre_grey(), 255);
  EXPECT_TRUE(text->SetAttribute(QStringLiteral("alpha"), QStringLiteral("128")));
  EXPECT_NEAR(centre_grey(), 128, 3);
  EXPECT_TRUE(text->SetAttribute(QStringLiteral("alpha"), QStringLiteral("0")));
  EXPECT_EQ(centre_grey(), 0);
  EXPECT_TRUE(text->SetAttribute(QStringLiteral("alpha"), QStringLiteral("255")));
  EXPECT_EQ(centre_grey(), 255);
}

TEST_F(LayoutTest, StyleClassesAndStringsOfTheUiDefinitionApply) {
  // LoadGallery supplies the class "bluebtn" and the string "title". "@string/title" is looked up
  // rather than shown literally, and the class provides the skin and the white text colour.
  LoadGallery();
  auto host = MakeHost(R"(<window width="200" height="80">
      <imgbtn name="b" pos="0,0,@96,@28" class="bluebtn" text="@string/title"/></window>)");
  auto* button = host->FindChildByName(QStringLiteral("b"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetWindowText(), u"控件一览 · Gallery");
  EXPECT_EQ(button->GetSkin(), app_.GetSkin(QStringLiteral("skin.btn.blue")));
  EXPECT_EQ(button->GetTextColor(dui::kStateNormal), QColor(255, 255, 255));
}

}  // namespace
