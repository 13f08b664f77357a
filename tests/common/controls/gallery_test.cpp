// The gallery: one window with every control and skin of the toolkit and the program,
// shown on the X server and saved as screenshots under the build folder for a person
// to look at.
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QWindow>

#include "common/controls/register.h"
#include "common/controls/tab_ctrl1.h"
#include "common/dui/chat_edit.h"
#include "common/dui/list_view.h"
#include "tests/common/dui/dui_fixture.h"

using namespace qr;

namespace {

// Builds one font1 element. The remaining arguments fill %2 to %5 in order, and the bold attribute
// appears only when bold is set, so Font1(12, "A", false, "#fff", t) gives <font1 size="12"
// font="A" color="#fff">t</font1>. The text is inserted as markup, not escaped.
QString Font1(int size, const char* face, bool bold, const char* color, const QString& text) {
  return QStringLiteral("<font1 size=\"%1\" font=\"%2\"%3 color=\"%4\">%5</font1>")
      .arg(size)
      .arg(QString::fromUtf8(face), bold ? QStringLiteral(" bold=\"1\"") : QString(),
           QString::fromLatin1(color), text);
}

// Each item is one markup string, drawn into the gift_edit chat view of the item's panel.
class GiftAdapter : public dui::SAdapterBase {
 public:
  int GetCount() override { return static_cast<int>(items.size()); }
  void GetView(int position, dui::SItemPanel* item) override {
    auto* edit = item->FindChildByName2<dui::SChatEdit>(QStringLiteral("gift_edit"));
    // A panel without that child keeps whatever it shows.
    if (!edit) return;
    // Clearing first keeps a second bind of the same panel from stacking its old text above the
    // new item.
    edit->SetWindowText(QString());
    // false appends without a line break, so the item does not open with an empty line.
    edit->AppendFormatText(items[position], false);
  }
  QStringList items;
};

struct Invitation {
  QString name;
  QString popularity;
  QString tip;  // empty while open
};

// An empty tip marks an open invitation, which shows the agree and refuse buttons. A set tip hides
// both buttons and shows the tip text instead.
class InvitationAdapter : public dui::SAdapterBase {
 public:
  int GetCount() override { return static_cast<int>(items.size()); }
  void GetView(int position, dui::SItemPanel* item) override {
    const Invitation& inv = items[position];
    // Children missing from the item layout are skipped.
    const auto set = [&](const char* name, const QString& text) {
      if (dui::SWindow* w = item->FindChildByName(QString::fromLatin1(name))) w->SetWindowText(text);
    };
    set("LM_AnchorName", inv.name);
    set("LM_Popularity", QStringLiteral("人气 ") + inv.popularity);
    set("LM_Tip", inv.tip);
    // The buttons and the tip are never visible together, since one test is the negation of the
    // other.
    for (const char* name : {"LM_BtnAgree", "LM_BtnRfuse"})
      if (dui::SWindow* w = item->FindChildByName(QString::fromLatin1(name))) w->SetVisible(inv.tip.isEmpty());
    if (dui::SWindow* w = item->FindChildByName(QStringLiteral("LM_Tip"))) w->SetVisible(!inv.tip.isEmpty());
  }
  std::vector<Invitation> items;
};

// What the X server shows of the window, once it shows what the window painted (bounded:
// a loaded machine may take a while to draw). Without a screen to grab, the widget's own
// rendering.
QImage Screenshot(dui::SHostWnd& window) {
  window.raise();  // above whatever else runs on the same X server
  const auto rgb = [](const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); };
  QImage shot;
  // Polls until the screen region has the window's size and matches the widget's own rendering.
  // Both images are converted to RGB32 first, so a difference only in pixel format does not count
  // as a mismatch.
  const bool drawn = duitest::PumpUntil([&] {
    QScreen* screen = window.screen();
    // The window can have no screen yet, and polling then continues.
    if (!screen) return false;
    shot = screen->grabWindow(0, window.x(), window.y(), window.width(), window.height()).toImage();
    return shot.size() == window.size() && rgb(shot) == rgb(window.grab().toImage());
  });
  // Only on the X server is a window that never appeared a failure. Other platforms take the
  // fallback below quietly.
  if (QGuiApplication::platformName() == u"xcb") {
    EXPECT_TRUE(drawn) << "the X server never showed the window";
  }
  // Falls back to the widget rendering when polling gave up or the grab was empty.
  if (!drawn || shot.isNull()) shot = window.grab().toImage();
  return shot;
}

void Save(const QImage& image, const char* name) {
  // An unset QR_BUILD_DIR gives the path /screenshots.
  const QString dir = QString::fromLocal8Bit(qgetenv("QR_BUILD_DIR")) + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  // A failed save is reported with the file name and does not stop the test.
  EXPECT_TRUE(image.save(dir + u'/' + QString::fromLatin1(name))) << name;
}

// A drawn window has many colours; a blank or black one has one or two.
int DistinctColours(const QImage& image) {
  // Samples every second pixel in each direction, a quarter of the image: for example, 200 x 150
  // samples for a 400 x 300 window.
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

class GalleryTest : public duitest::DuiTest {};

TEST_F(GalleryTest, EveryControlAndSkinOnScreen) {
  controls::RegisterProgramControls(app_);
  LoadGallery();
  dui::SHostWnd gallery(QStringLiteral("LAYOUT:XML_GALLERY"));
  ASSERT_TRUE(gallery.Create());
  // The gallery must be found by the host class together with the name galleryWindow.
  EXPECT_EQ(win::FindWindow(std::string(duitest::kHostClass), std::string("galleryWindow")), gallery.GetHwnd());

  auto* chat = gallery.FindChildByName2<dui::SChatEdit>(QStringLiteral("edit_info"));
  ASSERT_NE(chat, nullptr);
  // The first text goes in with false, so the view does not begin with an empty line.
  chat->AppendFormatText(Font1(12, "微软雅黑", true, "#818685",
                               QStringLiteral("欢迎使用Quorin弹幕助手v3.0.0.0\r\n鼠标左键拖动窗口，放置到边框可改变大小\r\n"
                                              "鼠标右键可固定窗口、重新连接弹幕")),
                         false);
  const char* names[] = {"小红", "大白兔", "夜空中最亮的星", "Streamer_Fan", "阿强"};
  const char* colours[] = {"#5abefe", "#ff9900", "#7ddc6b", "#f18cc0", "#fdfdfd"};
  // Fourteen lines cycle through the five names and colours with i % 5. When i % 3 is 0 the line
  // is the greeting, so i = 0, 3, 6, 9 and 12 give five greetings and nine other lines.
  for (int i = 0; i < 14; ++i) {
    const QString who = Font1(14, "微软雅黑", true, colours[i % 5], QString::fromUtf8(names[i % 5]) + u'：');
    const QString what = Font1(14, "微软雅黑", true, "#fdfdfd",
                               i % 3 == 0 ? QStringLiteral("主播好！今天玩什么游戏？[微笑]")
                                          : QStringLiteral("这波操作太秀了 666，弹幕刷起来～"));
    chat->AppendFormatText(who + what, true);
  }
  chat->AppendFormatText(Font1(14, "宋体", true, "#b82525", QStringLiteral("系统消息:")) +
                             Font1(14, "宋体", true, "#fdfdfd", QStringLiteral("成功连接直播间 ")) +
                             QStringLiteral("<smiley src=\"png:ID_SMILE\"/>"),
                         true);
  chat->AppendFormatText(QStringLiteral("<color value=\"#9aa1ab\">标准元素：<bold>粗体</bold>、<italic>斜体</italic>、"
                                        "<underline>下划线</underline>、<strike>删除线</strike>、"
                                        "<link href=\"http://127.0.0.1/\">链接</link></color>"),
                         true);
  // The bare '<' cannot be parsed, so the append returns false and adds nothing to the screenshot.
  EXPECT_FALSE(chat->AppendFormatText(QStringLiteral("a<b"), true));

  auto gifts = std::make_shared<GiftAdapter>();
  // The first item is a heading line shown before any gift.
  gifts->items << Font1(12, "微软雅黑", true, "#f1f1f1", QStringLiteral("这里显示你收到的礼物"));
  for (const auto& [who, gift, n] : {std::tuple{"小红", "玫瑰", 5}, std::tuple{"阿强", "仙豆", 20},
                                     std::tuple{"大白兔", "火箭", 1}, std::tuple{"Streamer_Fan", "跑车", 2},
                                     std::tuple{"夜空中最亮的星", "玫瑰", 99}}) {
    // The count suffix appears only above one: the rocket with n = 1 shows no "x1", and the last
    // rose shows "x99".
    gifts->items << Font1(12, "宋体", false, "#b82525", QString::fromUtf8(who) + u' ') +
                        Font1(12, "宋体", false, "#5abefe", QStringLiteral("送给主播 ")) +
                        Font1(12, "宋体", false, "#ff9900",
                              QString::fromUtf8(gift) + (n > 1 ? QStringLiteral("x%1").arg(n) : QString()));
  }
  auto* gift_list = gallery.FindChildByName2<dui::SListView>(QStringLiteral("gift_fix"));
  ASSERT_NE(gift_list, nullptr);
  gift_list->SetAdapter(gifts);

  auto invitations = std::make_shared<InvitationAdapter>();
  // Only the first invitation has an empty tip, so exactly one row shows buttons.
  invitations->items = {{QStringLiteral("夜空中最亮的星"), QStringLiteral("12860"), {}},
                        {QStringLiteral("阿强"), QStringLiteral("3021"), QStringLiteral("已拒绝")},
                        {QStringLiteral("Streamer_Fan"), QStringLiteral("998"), QStringLiteral("连麦成功")}};
  auto* invitation_list = gallery.FindChildByName2<dui::SListView>(QStringLiteral("lianmai_list"));
  ASSERT_NE(invitation_list, nullptr);
  invitation_list->SetAdapter(invitations);

  gallery.CenterWindow();
  gallery.ShowWindow(dui::SW_SHOWNORMAL);
  // Waits for the window to be exposed before scrolling and taking screenshots.
  ASSERT_TRUE(duitest::PumpUntil([&] { return gallery.windowHandle() && gallery.windowHandle()->isExposed(); }));
  gift_list->ScrollToEnd();
  // Lets the pending layout and paint of the scrolled gift list finish before the grab.
  duitest::Settle();

  const QImage chat_page = Screenshot(gallery);
  Save(chat_page, "gallery_chat.png");
  // More than 50 sampled colours means real content was drawn rather than a blank or black window.
  EXPECT_GT(DistinctColours(chat_page), 50);

  auto* tab = gallery.FindChildByName2<controls::STabCtrl1>(QStringLiteral("lianmai_tab"));
  ASSERT_NE(tab, nullptr);
  // Index 1 selects the second tab, which shows the invitation list for the second screenshot.
  ASSERT_TRUE(tab->SetCurSel(1));
  const QImage invitation_page = Screenshot(gallery);
  Save(invitation_page, "gallery_invitations.png");
  EXPECT_GT(DistinctColours(invitation_page), 50);
}

}  // namespace
