// Chat markup and the chat view.
#include <QFontInfo>
#include <QSet>

#include "common/dui/chat_edit.h"
#include "common/dui/chat_markup.h"
#include "common/dui/font.h"
#include "tests/common/dui/dui_fixture.h"

using namespace qr;

namespace {

using dui::ChatCharFormat;
using dui::ParseChatMarkup;

ChatCharFormat Base() {
  ChatCharFormat base;
  base.face = QStringLiteral("Base");
  base.height_twips = 180;
  base.color = QColor(1, 2, 3);
  return base;
}

QString Q(const char16_t* text) { return QString::fromUtf16(text); }

QString Texts(const std::vector<dui::ChatRun>& runs) {
  QString all;
  for (const auto& run : runs) all += run.text + u'|';
  return all;
}

TEST(ChatMarkupTest, XmlRulesEntitiesLineEndsAndBlankTextNodes) {
  struct Case {
    const char16_t* markup;
    const char16_t* texts;  // run texts, each followed by '|'
  } cases[] = {
      {u"a &lt;b&gt; &amp; &quot;c&quot; &#x4E2D;&#25991;", u"a <b> & \"c\" 中文|"},
      {u"one\r\ntwo\rthree", u"one\ntwo\nthree|"},
      {u"\r\n<font1>x</font1>  \n <font1>y</font1>", u"x|y|"},
      {u"<unknown>inside</unknown>", u"inside|"},
      {u"<![CDATA[a & b < c]]>", u"a & b < c|"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    const auto runs = ParseChatMarkup(QString::fromUtf16(c.markup), Base(), 96);
    ASSERT_TRUE(runs) << QString::fromUtf16(c.markup).toStdString();
    EXPECT_EQ(Texts(*runs), QString::fromUtf16(c.texts));
  }
  for (const char16_t* bad : {u"a<b", u"a & b", u"x&y;", u"&#;", u"&#x;", u"<font1>x", u"</font1>",
                              u"<font1 size=12>x</font1>"})
    EXPECT_FALSE(ParseChatMarkup(QString::fromUtf16(bad), Base(), 96)) << QString::fromUtf16(bad).toStdString();
}

TEST(ChatMarkupTest, CharacterReferencesTakeAsciiDigitsOnly) {
  // A viewer's "&#x中;" or "&#１２;" is a bare '&', whatever the C library's tables say
  // about values above 255.
  int accepted = 0;
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const QString unit = QString(QChar(static_cast<char16_t>(c)));
    if (ParseChatMarkup(QStringLiteral("a&#x") + unit + u';', Base(), 96)) ++accepted;
    if (ParseChatMarkup(QStringLiteral("a&#") + unit + u';', Base(), 96)) ++accepted;
  }
  EXPECT_EQ(accepted, 0);
  for (const char16_t* good : {u"&#x4e2D;", u"&#20013;"})
    EXPECT_TRUE(ParseChatMarkup(QString::fromUtf16(good), Base(), 96)) << QString::fromUtf16(good).toStdString();
}

TEST(ChatMarkupTest, Font1AppliesSizeFaceBoldColourAndNestedElementsRestoreTheOuterFormat) {
  const auto runs = ParseChatMarkup(
      Q(u"<font1 size=\"20\" font=\"微软雅黑\" bold=\"1\" color=\"#ff9900\">A"
      u"<font1 size=\"12\" color=\"#zz\" bold=\"0\">B</font1>C</font1>D"
      u"<font1 font=\"abcdefghijklmnopqrstuvwxyz0123456789\">E</font1>"),
      Base(), 96);
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 5u);
  const ChatCharFormat& a = (*runs)[0].format;
  EXPECT_EQ(a.height_twips, 300);  // 20 x 1440 / 96
  EXPECT_EQ(a.face, u"微软雅黑");
  EXPECT_TRUE(a.bold);
  EXPECT_EQ(a.color, QColor(0xff, 0x99, 0x00));
  const ChatCharFormat& b = (*runs)[1].format;
  EXPECT_EQ(b.height_twips, 180);
  EXPECT_EQ(b.color, a.color);  // "#zz" leaves the colour as it was
  EXPECT_TRUE(b.bold);          // only "1" changes the weight
  EXPECT_EQ(b.face, a.face);
  EXPECT_EQ((*runs)[2].format, a);       // back to the outer element's format
  EXPECT_EQ((*runs)[3].format, Base());  // and to the base after it
  EXPECT_EQ((*runs)[4].format.face, u"abcdefghijklmnopqrstuvwxyz0123");  // 30 characters
  EXPECT_EQ((*runs)[4].format.height_twips, 180);  // size 12 by default

  // The same size at another resolution is the same pixel height.
  const auto at120 = ParseChatMarkup(Q(u"<font1 size=\"20\">x</font1>"), Base(), 120);
  ASSERT_TRUE(at120);
  EXPECT_EQ((*at120)[0].format.height_twips, 240);
  EXPECT_EQ((*at120)[0].format.PixelHeight(120), 20);
}

TEST(ChatMarkupTest, StandardElements) {
  const auto runs = ParseChatMarkup(
      Q(u"<color value=\"#00ff00\">g<bold>b<italic>i<underline>u<strike value=\"1\">s</strike>"
      u"</underline></italic></bold></color><size value=\"30\">z</size>"
      u"<font face=\"宋体\" size=\"10\">f</font><link href=\"http://h/x\">L</link><smiley src=\"png:ID_SMILE\"/>"),
      Base(), 96);
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 9u);
  EXPECT_EQ((*runs)[0].format.color, QColor(0, 255, 0));
  EXPECT_TRUE((*runs)[1].format.bold);
  EXPECT_TRUE((*runs)[2].format.italic && (*runs)[2].format.bold);
  EXPECT_TRUE((*runs)[3].format.underline);
  EXPECT_TRUE((*runs)[4].format.strike && (*runs)[4].format.italic);
  EXPECT_EQ((*runs)[5].format.height_twips, 450);
  EXPECT_FALSE((*runs)[5].format.bold);
  EXPECT_EQ((*runs)[6].format.face, u"宋体");
  EXPECT_EQ((*runs)[6].format.height_twips, 150);
  EXPECT_EQ((*runs)[7].format.link, u"http://h/x");
  EXPECT_TRUE((*runs)[7].format.underline);
  EXPECT_EQ((*runs)[8].image, u"png:ID_SMILE");
}

// Lines carry viewers' texts, so the parser meets whatever a viewer can send.
TEST(ChatMarkupTest, HostileMarkupParsesWithinBoundsOrIsRefused) {
  const int kDepth = 200000;
  const QString deep = QStringLiteral("<bold>").repeated(kDepth) + QStringLiteral("x") +
                       QStringLiteral("</bold>").repeated(kDepth) + QStringLiteral("y");
  const auto nested = ParseChatMarkup(deep, Base(), 96);
  ASSERT_TRUE(nested);
  ASSERT_EQ(nested->size(), 2u);
  EXPECT_TRUE((*nested)[0].format.bold);
  EXPECT_EQ((*nested)[1].format, Base());  // every level restored

  struct SizeCase {
    const char* size;
    int twips;
  } sizes[] = {
      {"99999999", ChatCharFormat::kMaxHeightTwips},
      {"2147483647", ChatCharFormat::kMaxHeightTwips},
      {"0x7fffffff", ChatCharFormat::kMaxHeightTwips},
      {"-20", 180},  // not a size: the size stays
      {"0", 180},
  };
  for (const SizeCase& c : sizes) {
    const auto runs = ParseChatMarkup(
        QStringLiteral("<font1 size=\"%1\">x</font1>").arg(QString::fromLatin1(c.size)), Base(), 96);
    ASSERT_TRUE(runs) << c.size;
    EXPECT_EQ((*runs)[0].format.height_twips, c.twips) << c.size;
    EXPECT_GE((*runs)[0].format.PixelHeight(96), 1) << c.size;
  }

  const QString huge(1 << 20, u'f');
  const auto long_values = ParseChatMarkup(
      QStringLiteral("<font1 font=\"%1\" color=\"#%1\">x</font1>").arg(huge), Base(), 96);
  ASSERT_TRUE(long_values);
  EXPECT_EQ((*long_values)[0].format.face.size(), 30);
  EXPECT_EQ((*long_values)[0].format.color, Base().color);

  QString broken = QStringLiteral("a");
  broken += QChar(0xd800);  // lone surrogates
  broken += QStringLiteral("b");
  broken += QChar(0xdc00);
  const auto surrogates = ParseChatMarkup(broken + QStringLiteral("&#xD800;&#0;&#x110000;"), Base(), 96);
  ASSERT_TRUE(surrogates);
  EXPECT_TRUE((*surrogates)[0].text.startsWith(u'a'));
}

class ChatEditTest : public duitest::DuiTest {
 protected:
  void SetUp() override {
    host_ = MakeHost(R"(<window width="340" height="300">
        <chatedit name="chat" pos="0,0,-0,-0" inset="15,10,5,10" colorText="#fdfdfd"/></window>)");
    chat_ = host_->FindChildByName2<dui::SChatEdit>(QStringLiteral("chat"));
    ASSERT_NE(chat_, nullptr);
  }
  std::unique_ptr<dui::SHostWnd> host_;
  dui::SChatEdit* chat_ = nullptr;
};

const QString kWelcome = QStringLiteral(
    "<font1 size=\"12\" font=\"微软雅黑\" bold=\"1\" color=\"#818685\">欢迎使用\r\n第二行</font1>");
QString Line(const QString& text) {
  return QStringLiteral("<font1 size=\"14\" font=\"微软雅黑\" bold=\"1\" color=\"#fdfdfd\">") + text +
         QStringLiteral("</font1>");
}

TEST_F(ChatEditTest, AppendsOnNewLinesAndAnUnparsableLineInsertsNothing) {
  ASSERT_TRUE(chat_->AppendFormatText(kWelcome, false));
  EXPECT_EQ(chat_->GetParagraphCount(), 1);
  EXPECT_EQ(chat_->GetWindowText(), u"欢迎使用\n第二行");

  ASSERT_TRUE(chat_->AppendFormatText(Line(QStringLiteral("第一条")), true));
  EXPECT_EQ(chat_->GetParagraphCount(), 2);
  EXPECT_EQ(chat_->GetParagraphText(1), u"第一条");  // on a line of its own

  EXPECT_FALSE(chat_->AppendFormatText(Line(QStringLiteral("a<b")), true));
  EXPECT_FALSE(chat_->AppendFormatText(QStringLiteral("x & y"), true));
  EXPECT_EQ(chat_->GetParagraphCount(), 2);  // not even the line break
  EXPECT_EQ(chat_->GetWindowText(), u"欢迎使用\n第二行\n第一条");

  ASSERT_TRUE(chat_->AppendFormatText(QStringLiteral("&lt;ok&gt;"), false));
  EXPECT_EQ(chat_->GetParagraphText(1), u"第一条<ok>");

  chat_->SetWindowText(QString());
  EXPECT_EQ(chat_->GetWindowText(), QString());
  ASSERT_TRUE(chat_->AppendFormatText(Line(QStringLiteral("gift")), false));
  EXPECT_EQ(chat_->GetParagraphCount(), 1);
}

TEST_F(ChatEditTest, RenderedFormatFollowsTheMarkupAndTheEndFormatIsTheNextBase) {
  ASSERT_TRUE(chat_->AppendFormatText(
      Q(u"<font1 size=\"20\" font=\"微软雅黑\" bold=\"1\" color=\"#ff0000\">AB"
      u"<font1 color=\"#zz\">C</font1></font1>"), false));
  ASSERT_EQ(chat_->logicalDpiY(), 96);
  const auto given = chat_->GetFormatAt(0, 0);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->height_twips, 300);
  const QTextCharFormat rendered = chat_->GetCharFormatAt(0, 1);
  EXPECT_EQ(rendered.font().pixelSize(), 20);
  EXPECT_TRUE(rendered.font().bold());
  EXPECT_EQ(rendered.foreground().color(), QColor(255, 0, 0));
  // The face the machine lacks is drawn with an installed CJK face.
  const QString installed = QFontInfo(rendered.font()).family();
  EXPECT_EQ(installed, dui::ResolveFontFace(QStringLiteral("微软雅黑")));
  EXPECT_TRUE(installed.contains(QStringLiteral("CJK"))) << installed.toStdString();

  const QTextCharFormat c = chat_->GetCharFormatAt(0, 2);
  EXPECT_EQ(c.foreground().color(), QColor(255, 0, 0));  // kept, and the text is shown
  EXPECT_EQ(chat_->GetParagraphText(0), u"ABC");
  EXPECT_EQ(c.font().pixelSize(), 12);  // font1 without size: 12

  ASSERT_TRUE(chat_->AppendFormatText(QStringLiteral("plain"), true));
  const auto next = chat_->GetFormatAt(1, 0);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->color, QColor(255, 0, 0));  // the end-of-text format is the base
  EXPECT_TRUE(next->bold);
}

// Working at the screen's pace: appends lay out nothing; a frame lays out and paints only
// the lines it shows, however many arrived; lines that scrolled past unseen never are.
TEST_F(ChatEditTest, LinesAreLaidOutOnlyWhenSeenAndTheViewFollowsTheEnd) {
  ASSERT_TRUE(chat_->AppendFormatText(kWelcome, false));
  chat_->FlushFrame();
  const int before = chat_->GetLayoutCount();
  for (int i = 0; i < 500; ++i)
    ASSERT_TRUE(chat_->AppendFormatText(Line(QStringLiteral("第%1条消息 message").arg(i)), true));
  EXPECT_EQ(chat_->GetLayoutCount(), before);
  EXPECT_EQ(chat_->GetScrollPos(), chat_->GetScrollMax());
  EXPECT_GT(chat_->GetScrollMax(), 0);

  chat_->FlushFrame();
  chat_->repaint();
  EXPECT_GT(chat_->GetLastPaintedCount(), 0);
  EXPECT_LT(chat_->GetLastPaintedCount(), 30);  // of 501 lines
  EXPECT_LE(chat_->GetLayoutCount() - before, chat_->GetLastPaintedCount() + 1);
  EXPECT_EQ(chat_->GetParagraphText(500), u"第499条消息 message");  // the newest at the bottom
  EXPECT_EQ(chat_->GetScrollPos(), chat_->GetScrollMax());

  // Paragraphs stack without gaps or overlaps, estimated or laid out (read from the top:
  // measuring one lays it out and moves those below).
  std::vector<QRect> rects;
  for (int i = 0; i < chat_->GetParagraphCount(); ++i) rects.push_back(chat_->GetParagraphRect(i));
  for (size_t i = 1; i < rects.size(); ++i) ASSERT_EQ(rects[i].top(), rects[i - 1].bottom() + 1) << i;
  EXPECT_EQ(chat_->GetContentHeight(), rects.back().bottom() + 1);

  EXPECT_TRUE(chat_->ScrollByWheel(120));  // away from the user: up
  EXPECT_LT(chat_->GetScrollPos(), chat_->GetScrollMax());
  ASSERT_TRUE(chat_->AppendFormatText(Line(QStringLiteral("back to the end")), true));
  EXPECT_EQ(chat_->GetScrollPos(), chat_->GetScrollMax());
}

// A frame paints the view, and a view with nothing new paints no more: its paint sets
// the scroll range again, which must not ask for yet another paint.
TEST_F(ChatEditTest, AViewWithNothingNewStopsPainting) {
  int paints = 0;
  chat_->SetOnPainted([&] { ++paints; });
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(chat_->AppendFormatText(Line(QString::number(i)), i > 0));
  ASSERT_TRUE(duitest::PumpUntil([&] { return paints > 0; }));
  duitest::Settle();
  paints = 0;
  for (int i = 0; i < 4; ++i) duitest::Settle();
  EXPECT_EQ(paints, 0);

  // A frame, and one more line before its paint: the paint lays that line out and
  // scrolls to it, and that one paint shows it, bar included.
  const int scroll_before = chat_->GetScrollPos();
  ASSERT_TRUE(chat_->AppendFormatText(Line(QStringLiteral("one more")), true));
  chat_->FlushFrame();
  ASSERT_TRUE(chat_->AppendFormatText(Line(QStringLiteral("and another")), true));
  ASSERT_TRUE(duitest::PumpUntil([&] { return paints > 0; }));
  for (int i = 0; i < 4; ++i) duitest::Settle();
  EXPECT_EQ(paints, 1);
  EXPECT_GT(chat_->GetScrollPos(), scroll_before);
  EXPECT_EQ(chat_->GetScrollPos(), chat_->GetScrollMax());
}

// Lines are drawn once into pictures of their own and blitted at every frame: what the
// screen shows follows the text, also after the width changes or the oldest lines go.
TEST_F(ChatEditTest, PaintedPixelsFollowTheLinesShown) {
  const auto has_colour = [&](QColor colour) {
    chat_->FlushFrame();
    const QImage image = chat_->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == colour) return true;
    return false;
  };
  const QColor red(255, 0, 0), blue(0, 0, 255);
  ASSERT_TRUE(chat_->AppendFormatText(QStringLiteral("<font1 size=\"20\" color=\"#ff0000\">██</font1>"), false));
  EXPECT_TRUE(has_colour(red));
  host_->resize(500, 300);
  duitest::Settle();
  EXPECT_TRUE(has_colour(red));
  ASSERT_TRUE(chat_->AppendFormatText(QStringLiteral("<font1 size=\"20\" color=\"#0000ff\">██</font1>"), true));
  chat_->RemoveFirstParagraphs(1);
  EXPECT_TRUE(has_colour(blue));
  EXPECT_FALSE(has_colour(red));
}

// A view with an opaque background colour is painted alone (nothing beneath it is drawn
// again at each frame) and its lines sit on that colour, also after the colour changes.
// Controls whose background does not cover them, or that are see-through, stay
// transparent.
TEST_F(ChatEditTest, AnOpaqueBackgroundColourIsPaintedByTheViewAlone) {
  auto host = MakeHost(R"(<window width="200" height="120" colorBkgnd="#ff0000">
      <chatedit name="chat" pos="0,0,-0,-0" colorBkgnd="#17191e" scrollBar="0"/>
      <button name="button" pos="0,0,@20,@20" colorBkgnd="#00ff00"/>
      <window name="faded" pos="0,0,@20,@20" colorBkgnd="#00ff00" alpha="128"/>
      <window name="tinted" pos="0,0,@20,@20" colorBkgnd="#8000ff00"/></window>)");
  auto* chat = host->FindChildByName2<dui::SChatEdit>(QStringLiteral("chat"));
  ASSERT_NE(chat, nullptr);
  EXPECT_TRUE(chat->testAttribute(Qt::WA_OpaquePaintEvent));
  for (const char* name : {"button", "faded", "tinted"}) {
    auto* control = host->FindChildByName(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr) << name;
    EXPECT_FALSE(control->testAttribute(Qt::WA_OpaquePaintEvent)) << name;
  }
  for (const char* name : {"button", "faded", "tinted"}) host->FindChildByName(QString::fromLatin1(name))->hide();

  const auto colours_in_view = [&] {
    chat->FlushFrame();
    const QImage image = chat->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) | 0xff000000);
    return colours;
  };
  ASSERT_TRUE(chat->AppendFormatText(QStringLiteral("<font1 size=\"20\" color=\"#0000ff\">██</font1>"), false));
  auto colours = colours_in_view();
  EXPECT_TRUE(colours.contains(0xff17191e));
  EXPECT_TRUE(colours.contains(0xff0000ff));
  EXPECT_FALSE(colours.contains(0xffff0000));

  ASSERT_TRUE(chat->SetAttribute(QStringLiteral("colorBkgnd"), QStringLiteral("#00ff00")));
  colours = colours_in_view();
  EXPECT_TRUE(colours.contains(0xff00ff00));
  EXPECT_TRUE(colours.contains(0xff0000ff));
  EXPECT_FALSE(colours.contains(0xff17191e));  // no line still drawn on the old colour
}

// Dropping the oldest paragraphs: the rest keep their text and order, the end stays in
// view, and a reader scrolled up keeps the lines they were reading on the screen.
TEST_F(ChatEditTest, RemovingTheOldestParagraphsKeepsTheRestAndWhatTheReaderSees) {
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(chat_->AppendFormatText(Line(QStringLiteral("line %1").arg(i)), i > 0));
  chat_->FlushFrame();
  chat_->RemoveFirstParagraphs(10);
  ASSERT_EQ(chat_->GetParagraphCount(), 50);
  EXPECT_EQ(chat_->GetParagraphText(0), u"line 10");
  EXPECT_EQ(chat_->GetParagraphText(49), u"line 59");
  EXPECT_EQ(chat_->GetParagraphRect(0).top(), 0);
  EXPECT_EQ(chat_->GetScrollPos(), chat_->GetScrollMax());

  ASSERT_TRUE(chat_->ScrollByWheel(120 * 3));
  chat_->FlushFrame();
  const int pos = chat_->GetScrollPos();
  const auto line_at = [&](int y) {
    for (int i = 0; i < chat_->GetParagraphCount(); ++i)
      if (chat_->GetParagraphRect(i).contains(0, y)) return chat_->GetParagraphText(i);
    return QString();
  };
  const QString reading = line_at(pos);
  chat_->RemoveFirstParagraphs(5);
  EXPECT_EQ(line_at(chat_->GetScrollPos()), reading);

  chat_->RemoveFirstParagraphs(1000);  // all of them: a fresh, empty view
  EXPECT_EQ(chat_->GetParagraphCount(), 1);
  EXPECT_EQ(chat_->GetWindowText(), QString());
  ASSERT_TRUE(chat_->AppendFormatText(Line(QStringLiteral("again")), false));
  EXPECT_EQ(chat_->GetWindowText(), u"again");
}

TEST_F(ChatEditTest, EnormousSizesAndDeepNestingAppendAndPaint) {
  ASSERT_TRUE(chat_->AppendFormatText(QStringLiteral("<font1 size=\"99999999\">x</font1>"), false));
  ChatCharFormat largest;
  largest.height_twips = ChatCharFormat::kMaxHeightTwips;
  EXPECT_EQ(chat_->GetCharFormatAt(0, 0).font().pixelSize(), largest.PixelHeight(96));
  ASSERT_TRUE(chat_->AppendFormatText(QStringLiteral("<italic>").repeated(100000) + QStringLiteral("deep") +
                                          QStringLiteral("</italic>").repeated(100000),
                                      true));
  EXPECT_EQ(chat_->GetParagraphText(1), u"deep");
  EXPECT_TRUE(chat_->GetCharFormatAt(1, 0).font().italic());
  chat_->repaint();
  EXPECT_GT(chat_->GetLastPaintedCount(), 0);
}

TEST_F(ChatEditTest, LongLinesWrapAndAWidthChangeReflowsEveryLine) {
  const QString long_text = QString(QStringLiteral("弹幕")).repeated(60);
  ASSERT_TRUE(chat_->AppendFormatText(Line(long_text), false));
  const int narrow_height = chat_->GetParagraphRect(0).height();
  EXPECT_GT(narrow_height, 3 * 14);  // several lines, none cut off
  host_->resize(680, 300);
  duitest::Settle();
  EXPECT_LT(chat_->GetParagraphRect(0).height(), narrow_height);
}

}  // namespace
