// The toolkit's controls driven through real input: buttons, tabs, slider, combo box,
// edit, list view with adapter, split row.
#include <QDesktopServices>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "common/dui/chat_edit.h"
#include "common/dui/combo_box.h"
#include "common/dui/edit.h"
#include "common/dui/list_view.h"
#include "common/dui/progress.h"
#include "common/dui/slider.h"
#include "common/dui/split_wnd.h"
#include "common/dui/static_text.h"
#include "common/dui/tab_ctrl.h"
#include "tests/common/dui/dui_fixture.h"

using namespace qr;

namespace {

// Records a copy of every event that reaches the host and returns false, so tests can check which
// events got past the subscribers and with what name, id and indices.
class EventLog : public dui::SHostWnd {
 public:
  bool OnEvent(dui::SEvent& event) override {
    events.push_back(event);
    return false;
  }
  std::vector<dui::SEvent> events;
};

class ControlsTest : public duitest::DuiTest {
 protected:
  // Clicks at `at` in the control's own coordinates, or at its centre when `at` is null, so an
  // explicit (0,0) also means the centre. The point is mapped into host coordinates because the
  // click goes to the host's window handle. Settle then lets the queued events run before the test
  // inspects them.
  void Click(dui::SHostWnd* host, QWidget* control, QPoint at = {}) {
    const QPoint local = at.isNull() ? control->rect().center() : at;
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, control->mapTo(host, local));
    duitest::Settle();
  }
};

TEST_F(ControlsTest, ClickGoesToSubscribersFirstThenToTheHostUnlessASubscriberTookIt) {
  auto host = MakeHost<EventLog>(R"(<window width="200" height="100">
      <imgbtn name="btn" id="12" pos="10,10,@80,@30" text="A"/>
      <imgbtn name="off" pos="100,10,@80,@30" enable="0"/></window>)");
  auto* button = host->FindChildByName(QStringLiteral("btn"));
  std::vector<QString> order;
  bool take = false;
  // This handler should never run: the second subscription below replaces it.
  button->SubscribeEvent(dui::EventType::kClick, this, [&](dui::SEvent& e) {
    order.push_back(QStringLiteral("first:") + e.name);
    return take;
  });
  // Subscribing again with the same owner replaces the handler instead of adding one.
  button->SubscribeEvent(dui::EventType::kClick, this, [&](dui::SEvent& e) {
    order.push_back(QStringLiteral("sub:") + e.name);
    return take;
  });
  Click(host.get(), button);
  ASSERT_EQ(host->events.size(), 1u);
  EXPECT_EQ(host->events[0].type, dui::EventType::kClick);
  EXPECT_EQ(host->events[0].name, u"btn");
  EXPECT_EQ(host->events[0].id, 12);
  // Only "sub:" appears, which shows the "first:" handler was replaced and not kept alongside.
  EXPECT_EQ(order, std::vector<QString>{QStringLiteral("sub:btn")});

  // From here the subscriber reports the click as taken, so the host's count must stay at 1.
  take = true;
  Click(host.get(), button);
  EXPECT_EQ(host->events.size(), 1u);
  Click(host.get(), host->FindChildByName(QStringLiteral("off")));  // disabled: no click
  EXPECT_EQ(host->events.size(), 1u);
}

TEST_F(ControlsTest, TabControlSwitchesPagesAndReportsOldAndNewIndex) {
  auto host = MakeHost<EventLog>(R"(<window width="300" height="200">
      <tabctrl name="tabs" pos="0,0,-0,-0" tabWidth="100" tabHeight="30" curSel="1">
        <page title="one"><text name="p0" pos="0,0,-0,-0"/></page>
        <page title="two"><text name="p1" pos="0,0,-0,-0"/></page>
        <page title="three"/>
      </tabctrl></window>)");
  auto* tabs = host->FindChildByName2<dui::STabCtrl>(QStringLiteral("tabs"));
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->GetItemCount(), 3);
  EXPECT_EQ(tabs->GetCurSel(), 1);  // the layout's choice, without an event
  EXPECT_TRUE(host->events.empty());
  // The 30-pixel tab strip takes the top of the 300x200 window, and each page fills the 300x170
  // below it.
  EXPECT_EQ(tabs->GetPage(1)->geometry(), QRect(0, 30, 300, 170));

  // GetItemRect gives tab 0's header in the tab control's coordinates, which Click maps into the
  // host.
  Click(host.get(), tabs, tabs->GetItemRect(0).center());
  ASSERT_EQ(host->events.size(), 1u);
  EXPECT_EQ(host->events[0].type, dui::EventType::kSelChanged);
  EXPECT_EQ(host->events[0].old_sel, 1);
  EXPECT_EQ(host->events[0].new_sel, 0);
  EXPECT_TRUE(host->FindChildByName(QStringLiteral("p0"))->isVisible());
  EXPECT_FALSE(host->FindChildByName(QStringLiteral("p1"))->isVisible());
  // With three pages, index 3 is out of range and SetCurSel fails.
  EXPECT_FALSE(tabs->SetCurSel(3));
  // Unlike the layout's initial curSel, a programmatic switch does emit kSelChanged, here from 0
  // to 2.
  EXPECT_TRUE(tabs->SetCurSel(2));
  EXPECT_EQ(host->events.back().old_sel, 0);
  EXPECT_EQ(host->events.back().new_sel, 2);
}

TEST_F(ControlsTest, SliderReportsPositionsTheUserSetsAndNotProgrammaticOnes) {
  auto host = MakeHost<EventLog>(R"(<window width="220" height="60">
      <sliderbar name="s" pos="10,10,@200,@20" min="0" max="100" value="100"/></window>)");
  auto* slider = host->FindChildByName2<dui::SSliderBar>(QStringLiteral("s"));
  ASSERT_NE(slider, nullptr);
  // A programmatic SetValue changes the value but adds no event.
  slider->SetValue(40);
  EXPECT_TRUE(host->events.empty());
  EXPECT_EQ(slider->GetValue(), 40);
  // A click sets the value straight to the pointed position rather than stepping towards it, and
  // reports it as kPosChanged.
  Click(host.get(), slider, QPoint(7, 10));  // the rail's left end
  ASSERT_FALSE(host->events.empty());
  EXPECT_EQ(host->events.back().type, dui::EventType::kPosChanged);
  EXPECT_EQ(host->events.back().pos, 0);
  EXPECT_EQ(slider->GetValue(), 0);
  // A delta of 240 is two notches of 120; starting from 0 the value ends at 2. The wheel change is
  // reported like a click.
  QWheelEvent wheel(QPointF(100, 10), slider->mapToGlobal(QPointF(100, 10)), QPoint(),
                    QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(slider, &wheel);
  EXPECT_EQ(slider->GetValue(), 2);
  EXPECT_EQ(host->events.back().pos, 2);
}

TEST_F(ControlsTest, ComboBoxItemsSelectionAndExactSearch) {
  auto host = MakeHost<EventLog>(R"(<window width="200" height="60">
      <combobox name="c" pos="10,10,@80,@24" curSel="0">
        <items><item text="12"/><item text="14"/><item text="20"/><item text="36"/></items>
      </combobox></window>)");
  auto* combo = host->FindChildByName2<dui::SComboBox>(QStringLiteral("c"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCount(), 4);
  // The layout's curSel 0 shows the first item's text and, as the empty log shows, sends no event.
  EXPECT_EQ(combo->GetWindowText(), u"12");
  EXPECT_TRUE(host->events.empty());
  EXPECT_EQ(combo->FindStringExact(QStringLiteral("20")), 2);
  EXPECT_EQ(combo->FindStringExact(QStringLiteral("2")), -1);  // whole text only
  EXPECT_EQ(combo->FindStringExact(QStringLiteral("16")), -1);
  // A programmatic selection is reported with its old and new index, and the box text follows the
  // new item.
  ASSERT_TRUE(combo->SetCurSel(3));
  ASSERT_EQ(host->events.size(), 1u);
  EXPECT_EQ(host->events[0].old_sel, 0);
  EXPECT_EQ(host->events[0].new_sel, 3);
  EXPECT_EQ(combo->GetWindowText(), u"36");
  // Index 4 is one past the last of the four items.
  EXPECT_FALSE(combo->SetCurSel(4));
}

TEST_F(ControlsTest, EditHonoursItsLimitAndReportsFocus) {
  auto host = MakeHost<EventLog>(R"(<window width="300" height="60">
      <edit name="e" pos="10,10,@150,@26" cueText="请输入房间号" maxBuf="6"/>
      <edit name="other" pos="170,10,@100,@26"/></window>)");
  auto* edit = host->FindChildByName2<dui::SEdit>(QStringLiteral("e"));
  ASSERT_NE(edit, nullptr);
  // cueText ends up as the inner QLineEdit's placeholder.
  EXPECT_EQ(edit->GetLineEdit()->placeholderText(), u"请输入房间号");
  Click(host.get(), edit);
  ASSERT_FALSE(host->events.empty());
  EXPECT_EQ(host->events.back().type, dui::EventType::kSetFocus);
  // Keys go to the host window, which delivers them to the focused edit. maxBuf 6 keeps "123456"
  // and drops 7 and 8.
  for (char c : std::string("12345678")) QTest::keyClick(host->windowHandle(), c);
  EXPECT_EQ(edit->GetWindowText(), u"123456");
  QTest::keyClick(host->windowHandle(), Qt::Key_Backspace);
  EXPECT_EQ(edit->GetWindowText(), u"12345");
  Click(host.get(), host->FindChildByName(QStringLiteral("other")));
  // The kill-focus event comes before the other edit's set-focus event, so it is searched for
  // rather than read from the back.
  const auto lost = std::find_if(host->events.begin(), host->events.end(), [](const dui::SEvent& e) {
    return e.type == dui::EventType::kKillFocus;
  });
  ASSERT_NE(lost, host->events.end());
  EXPECT_EQ(lost->name, u"e");
  EXPECT_EQ(host->events.back().type, dui::EventType::kSetFocus);
  EXPECT_EQ(host->events.back().name, u"other");
}

// Receives the URLs the desktop would open.
class UrlSink : public QObject {
  Q_OBJECT

 public slots:
  // The slot's name must match the "Open" string given to setUrlHandler, since QDesktopServices
  // invokes it by name with the URL.
  void Open(const QUrl& url) { opened.push_back(url); }

 public:
  std::vector<QUrl> opened;
};

TEST_F(ControlsTest, LinkOpensItsTargetUnlessAHandlerTakesTheClick) {
  UrlSink sink;
  // Sends every URL with the "qrtest" scheme to the sink instead of the desktop.
  QDesktopServices::setUrlHandler(QStringLiteral("qrtest"), &sink, "Open");
  auto host = MakeHost<EventLog>(R"(<window width="200" height="60">
      <link name="help" pos="10,10,@80,@20" text="手动下载" href="qrtest://h/help/detail?id=55"/></window>)");
  auto* link = host->FindChildByName(QStringLiteral("help"));
  ASSERT_NE(link, nullptr);
  Click(host.get(), link);
  ASSERT_EQ(sink.opened.size(), 1u);
  EXPECT_EQ(sink.opened[0], QUrl(QStringLiteral("qrtest://h/help/detail?id=55")));
  // The host still receives the click after the link has opened its URL.
  EXPECT_EQ(host->events.back().name, u"help");

  // A subscriber that returns true takes the click, and the link then opens nothing.
  link->SubscribeEvent(dui::EventType::kClick, this, [](dui::SEvent&) { return true; });
  Click(host.get(), link);
  EXPECT_EQ(sink.opened.size(), 1u);
  // The handler is removed before `sink` goes out of scope, so the scheme no longer points at it.
  QDesktopServices::unsetUrlHandler(QStringLiteral("qrtest"));
}

// Records every position the list asks it to bind and writes that position into the row's "label".
// `count` is what GetCount reports; tests change it and then call NotifyDataSetChanged.
class NumberAdapter : public dui::SAdapterBase {
 public:
  int GetCount() override { return count; }
  void GetView(int position, dui::SItemPanel* item) override {
    bound.push_back(position);
    if (auto* label = item->FindChildByName(QStringLiteral("label")))
      label->SetWindowText(QString::number(position));
  }
  int count = 0;
  std::vector<int> bound;
};

TEST_F(ControlsTest, ListViewBindsOnlyVisibleItemsAndFollowsDataChanges) {
  auto host = MakeHost(R"(<window width="200" height="120">
      <listview name="list" pos="0,0,-0,100">
        <template itemHeight="25"><text name="label" pos="0,0,-0,-0"/></template>
      </listview></window>)");
  auto* list = host->FindChildByName2<dui::SListView>(QStringLiteral("list"));
  ASSERT_NE(list, nullptr);
  auto adapter = std::make_shared<NumberAdapter>();
  // 500 rows of 25 pixels in a 100-pixel list: only rows 0 to 4 can be on screen (row 4 when a row
  // is cut off), hence the bound of 5.
  adapter->count = 500;
  list->SetAdapter(adapter);
  duitest::Settle();
  ASSERT_FALSE(adapter->bound.empty());
  EXPECT_LE(*std::max_element(adapter->bound.begin(), adapter->bound.end()), 5);
  EXPECT_EQ(list->GetItemPanel(0)->FindChildByName(QStringLiteral("label"))->GetWindowText(), u"0");

  adapter->bound.clear();
  list->ScrollToEnd();
  ASSERT_NE(list->GetItemPanel(499), nullptr);
  EXPECT_EQ(list->GetItemPanel(499)->FindChildByName(QStringLiteral("label"))->GetWindowText(), u"499");
  // At most six binds after the jump means the list rebinds a window-full of panels rather than
  // every row it passed.
  EXPECT_LE(adapter->bound.size(), 6u);  // only the panels that show something new
  // Row 0 is scrolled out of view and has no panel any more.
  EXPECT_EQ(list->GetItemPanel(0), nullptr);

  list->ScrollTo(0);
  EXPECT_TRUE(list->ScrollByWheel(-120));  // one notch towards the user: one item down
  // One wheel notch scrolls by exactly one itemHeight, 25 pixels.
  EXPECT_EQ(list->GetScrollPos(), 25);

  // Two rows are only 50 pixels in the 100-pixel list, so the scroll position clamps to 0 and only
  // rows 0 and 1 get panels.
  adapter->count = 2;
  adapter->NotifyDataSetChanged();
  EXPECT_EQ(list->GetScrollPos(), 0);
  EXPECT_NE(list->GetItemPanel(1), nullptr);
  EXPECT_EQ(list->GetItemPanel(2), nullptr);
  EXPECT_FALSE(list->ScrollByWheel(-120));  // everything fits
}

// The co-streaming list lives on a page that is hidden until the streamer opens it; the
// items its first showing adds must paint like the others, also when a translucent
// control elsewhere in the window makes Qt render parts of it off screen.
TEST_F(ControlsTest, ListViewOnAHiddenPagePaintsEveryItemOnceThePageShows) {
  // The false argument creates the host without showing it, so the adapter below is set while
  // nothing is visible.
  auto host = MakeHost(R"(<window width="260" height="260">
      <text pos="210,0,@50,@50" text="alpha" alpha="128"/>
      <tabctrl name="tabs" pos="0,0,200,-0" tabHeight="20">
        <page title="a"/>
        <page title="b">
          <listview name="list" colorBkgnd="#000000">
            <template itemHeight="40"><text name="label" pos="0,0,-0,-0" colorBkgnd="#00ff00"/></template>
          </listview>
        </page>
      </tabctrl></window>)", false);
  auto* list = host->FindChildByName2<dui::SListView>(QStringLiteral("list"));
  ASSERT_NE(list, nullptr);
  auto adapter = std::make_shared<NumberAdapter>();
  adapter->count = 5;
  list->SetAdapter(adapter);  // before the window shows, as the barrage window does
  host->ShowWindow(dui::SW_SHOWNORMAL);
  ASSERT_TRUE(duitest::PumpUntil([&] { return host->isVisible(); }));
  duitest::Settle();
  ASSERT_TRUE(host->FindChildByName2<dui::STabCtrl>(QStringLiteral("tabs"))->SetCurSel(1));
  duitest::Settle();
  // Each row is 40 pixels high. The point (20, 40·n+20) lies inside row n's label, which must be
  // its green background and not the list's black one. All five rows (200 pixels) fit below the
  // 20-pixel tab strip.
  const QImage image = duitest::Render(list);
  for (int position = 0; position < 5; ++position) {
    ASSERT_NE(list->GetItemPanel(position), nullptr) << position;
    EXPECT_EQ(image.pixelColor(20, position * 40 + 20), QColor(0, 255, 0)) << position;
  }
}

TEST_F(ControlsTest, ComboBoxDrawsItsBoxInTheControlsColours) {
  auto host = MakeHost(R"(<window width="200" height="60" colorBkgnd="#000000">
      <combobox name="box" pos="10,10,@120,@28" colorBkgnd="#123456" colorText="#fedcba">
        <items><item text="12"/><item text="14"/></items>
      </combobox></window>)");
  auto* box = host->FindChildByName2<dui::SComboBox>(QStringLiteral("box"));
  ASSERT_NE(box, nullptr);
  const QImage image = duitest::Render(box);
  // The style shades the button; what matters is a dark blue box, not its light default.
  int dark_blue = 0;
  for (int x = 0; x < image.width(); ++x) {
    const QColor c = image.pixelColor(x, image.height() / 2);
    dark_blue += c.value() < 128 && c.blue() > c.red() + 0x20;
  }
  EXPECT_GT(dark_blue, image.width() / 2);
}

// Binds 40 rows, each a chat edit holding one formatted line "gift N". The text is cleared first
// so a reused panel does not keep an earlier row's text.
class LineAdapter : public dui::SAdapterBase {
 public:
  int GetCount() override { return 40; }
  void GetView(int position, dui::SItemPanel* item) override {
    auto* row = item->FindChildByName2<dui::SChatEdit>(QStringLiteral("row"));
    row->SetWindowText({});
    row->AppendFormatText(QStringLiteral("<font1 size=\"12\">gift %1</font1>").arg(position), false);
  }
};

// A chat view as a list row whose line is taller than the row's text area: without a
// scroll bar it keeps no width for one, never scrolls, and the wheel scrolls the list.
TEST_F(ControlsTest, ChatViewRowWithoutScrollBarLeavesTheWheelToTheList) {
  auto host = MakeHost(R"(<window width="300" height="200">
      <listview name="list" pos="0,0,-0,-0">
        <template itemHeight="25">
          <chatedit name="row" pos="0,0,-0,-0" inset="15,10,0,0" scrollBar="0" dragMove="0"/>
        </template>
      </listview></window>)");
  auto* list = host->FindChildByName2<dui::SListView>(QStringLiteral("list"));
  ASSERT_NE(list, nullptr);
  list->SetAdapter(std::make_shared<LineAdapter>());
  duitest::Settle();
  auto* row = list->GetItemPanel(0)->FindChildByName2<dui::SChatEdit>(QStringLiteral("row"));
  ASSERT_NE(row, nullptr);
  // The top inset of 10 leaves the text area 10 pixels shorter than the row, and the line's
  // content is taller than that.
  EXPECT_GT(row->GetContentHeight(), row->height() - 10);  // the line does not fit
  // With scrollBar="0" the row has no scroll range even though its content overflows.
  EXPECT_EQ(row->GetScrollMax(), 0);
  EXPECT_EQ(row->GetScrollPos(), 0);
  // No child widget is visible, so no scroll bar is shown or given room.
  for (QWidget* child : row->findChildren<QWidget*>()) EXPECT_FALSE(child->isVisible());

  const QPointF inside(50, 12);
  QWheelEvent wheel(inside, row->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(row, &wheel);
  EXPECT_EQ(row->GetScrollPos(), 0);
  EXPECT_FALSE(wheel.isAccepted());  // so Qt hands the pointer's wheel on to the list
  // The same event object is reused for the list, so its accepted flag is reset first.
  wheel.setAccepted(true);
  QCoreApplication::sendEvent(list, &wheel);
  EXPECT_GT(list->GetScrollPos(), 0);
}

// At 600 pixels the minimums take 472 (140+200+132), leaving 128. Pane a gets 100 more and c gets
// 28 more. Pane b gets nothing, because its ideal equals its minimum.
TEST_F(ControlsTest, SplitRowSharesLengthByIdealAndMinimumAndHiddenPanesTakeNothing) {
  auto host = MakeHost(R"(<window width="100" height="600">
      <splitrow name="split" pos="0,0,-0,-0">
        <pane name="a" idealSize="1080" minSize="140"/>
        <pane name="b" idealSize="200" minSize="200"/>
        <pane name="c" idealSize="400" minSize="132"/>
      </splitrow></window>)");
  auto* split = host->FindChildByName2<dui::SSplitWnd>(QStringLiteral("split"));
  ASSERT_NE(split, nullptr);
  const auto heights = [&] {
    std::vector<int> h;
    for (int i = 0; i < split->GetPaneCount(); ++i)
      h.push_back(split->GetPane(i)->isHidden() ? 0 : split->GetPane(i)->height());
    return h;
  };
  EXPECT_EQ(heights(), (std::vector<int>{240, 200, 160}));
  ASSERT_TRUE(split->ShowPane(2, false));
  // With c hidden, only a and b share the 600 pixels. b keeps 200 and a takes the other 400, which
  // is still below its ideal of 1080.
  EXPECT_EQ(heights(), (std::vector<int>{400, 200, 0}));
  // Pane b starts right below a, at 400, with no gap.
  EXPECT_EQ(split->GetPane(1)->geometry().top(), 400);
  ASSERT_TRUE(split->ShowPane(2, true));
  EXPECT_EQ(heights(), (std::vector<int>{240, 200, 160}));
  host->resize(100, 2000);  // room for every ideal size: the last pane takes the rest
  // The ideals add up to 1680. Pane c, the last one, takes the remaining 320 on top of its 400.
  EXPECT_EQ(heights(), (std::vector<int>{1080, 200, 720}));
  host->resize(100, 300);  // not even the minimums fit: minimums
  // The minimums add up to 472, more than the 300 available; each pane still gets its minimum.
  EXPECT_EQ(heights(), (std::vector<int>{140, 200, 132}));
  // Index 3 is past the three panes.
  EXPECT_FALSE(split->ShowPane(3, true));
}

TEST_F(ControlsTest, ProgressClampsAndReportsPercent) {
  auto host = MakeHost(R"(<window width="200" height="40">
      <progress name="p" pos="0,0,-0,12" min="0" max="200" value="50"/></window>)");
  auto* progress = host->FindChildByName2<dui::SProgress>(QStringLiteral("p"));
  ASSERT_NE(progress, nullptr);
  // 50 on a 0..200 range is 25 percent.
  EXPECT_EQ(progress->GetPercent(), 25);
  progress->SetValue(500);
  // 500 is clamped to the maximum, 200.
  EXPECT_EQ(progress->GetValue(), 200);
  EXPECT_EQ(progress->GetPercent(), 100);
}

}  // namespace

#include "controls_test.moc"
