/*
 * Checks how chat lines and single elements are built as font1 markup, and how MarkupPlainText
 * reads them back. BuildChatLine joins a line kind's parts in a fixed order, each in its own
 * coloured element. Plain-text fields are escaped, while fields already given as Markup are copied
 * unchanged. Reading an element back must give the text exactly as typed, even when that text or
 * an attribute value holds quotes, tags or entities.
 */
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/chat/markup.h"
#include "qrtvassit/chat/markup_text.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qr;

namespace {

using chat::LineKind;

// Expected form of one element: the size is fixed at 14, the face and bold flag are fixed, and
// only the colour and text vary.
std::u16string F(std::u16string_view colour, std::u16string_view text) {
  return u"<font1 size=\"14\" font=\"微软雅黑\" bold=\"1\" color=\"" + std::u16string(colour) +
         u"\">" + std::u16string(text) + u"</font1>";
}

TEST(ChatLine, KindsComposeTheirParts) {
  const chat::LineStyle style{14, u"#123456"};
  const chat::Markup role_markup = chat::Font1(14, u"#ff9900", u"[房管]");
  const chat::Markup tags_markup = chat::Font1(14, u"#ff9900", u"[Lv3级]");
  // Content given as Markup is appended without an element around it, as the gift case shows with
  // the bare "<c/>".
  const chat::Markup content_markup = chat::Markup::TrustedLiteral(u"<c/>");
  const struct {
    LineKind kind;
    chat::ChatLineParts parts;
    std::u16string expected;
  } cases[] = {
      {LineKind::SpeakLine,
       {.name = u"A", .content = u"hi", .owner_flag = "", .tags = u"[t]", .role = u"[房管]"},
       F(u"#ff9900", u"[房管]") + F(u"#5abefe", u"A") + F(u"#ff9900", u"[t]") + F(u"#123456", u"hi")},
      {LineKind::SpeakLine,
       {.name = u"O", .content = u"x", .owner_flag = "1", .role = u"[房主]"},
       F(u"#ff9900", u"[房主]") + F(u"#b82525", u"O") + F(u"#ff9900", u"") + F(u"#123456", u"x")},
      {LineKind::GiftLine,
       {.name = u"G", .role_markup = role_markup, .tags_markup = tags_markup, .content_markup = content_markup},
       F(u"#ff9900", u"[房管]") + F(u"#5abefe", u"G") + F(u"#ff9900", u"[Lv3级]") + u"<c/>"},
      {LineKind::JoinLine,
       {.name = u"", .tags_markup = tags_markup},
       F(u"#ffffff", u"欢迎") + F(u"#5abefe", u"") + F(u"#ff9900", u"[Lv3级]") + F(u"#ffffff", u"进入直播间")},
      {LineKind::NoticeLine,
       {.name = u"动态：", .content = u"X已被禁言"},
       F(u"#b82525", u"动态：") + F(u"#b82525", u"X已被禁言")},
      {LineKind::SuperAdminLine, {.content = u"[超管]S"}, F(u"#b82525", u"[超管]S")},
  };
  // Streaming the kind as an int tells which case failed.
  for (const auto& c : cases) {
    EXPECT_EQ(chat::BuildChatLine(c.kind, style, c.parts).text(), c.expected)
        << static_cast<int>(c.kind);
  }
}

TEST(ChatLine, OutsideTextIsEscapedAndReadsBackAsTyped) {
  const chat::LineStyle style{12, u"#fdfdfd"};
  const std::u16string typed = u"a<b & </font1><font1 color=\"#000\">x";
  const std::u16string line =
      chat::BuildChatLine(LineKind::SpeakLine, style, {.name = u"<n>", .content = typed}).text();
  // If the closing and opening tags typed by the user survived unescaped, they would split the
  // content into two elements.
  EXPECT_EQ(line.find(u"</font1><font1 color"), std::u16string::npos);
  // Name and content read back as typed, with nothing added between them.
  EXPECT_EQ(chat::MarkupPlainText(line), u"<n>" + typed);
}

// Whatever a body or a hand-edited setting holds, a built element stays one element
// whose text reads back as given.
TEST(Markup, BuildersEscapeTextAndAttributeValues) {
  const struct {
    const char* what;
    chat::ElementFont font;
    std::u16string_view text;
  } cases[] = {
      {"markup in the text", {}, u"</font1><font1 color=\"#000\">x"},
      {"entities in the text", {}, u"&amp; &lt; 'q' \"d\""},
      {"a quote in the colour", {.colour = u"#fff\" bold=\"0"}, u"t"},
      {"markup in the face", {.face = u"F\"><x/><font1 a=\""}, u"t"},
  };
  // Whatever the quotes or tags in a colour or face are, the element still has only one opening
  // and one closing tag.
  for (const auto& c : cases) {
    const chat::Markup element = chat::Element(c.font, c.text);
    EXPECT_EQ(chat::MarkupPlainText(element.text()), c.text) << c.what;
    const auto& text = element.text();
    EXPECT_EQ(std::count(text.begin(), text.end(), u'<'), 2) << c.what;  // one open, one close tag
  }
  // Only the '<' and '&' are turned into entities here.
  EXPECT_EQ(chat::Markup::FromPlainText(u"a<b&c").text(), u"a&lt;b&amp;c");
  // Joining Markup values keeps the trusted literal as it is, while the plain part is still
  // escaped.
  EXPECT_EQ((chat::Markup::FromPlainText(u"a") + chat::Markup::TrustedLiteral(u"<b/>")).text(), u"a<b/>");
}

TEST(MarkupText, ReadsFirstTextOfEachElement) {
  EXPECT_EQ(chat::MarkupPlainText(u"<font1>A </font1><font1>送给主播 </font1><font1>花x5</font1>"),
            u"A 送给主播 花x5");
  // The first text of each element counts, including nested ones, and text outside elements counts
  // too: "a" and "in" are kept, while "tail", which follows the child, is not.
  EXPECT_EQ(chat::MarkupPlainText(u"lead<font1>a<b>in</b>tail</font1>"), u"leadain");
  // Whitespace-only text adds nothing, and entities are decoded back to their characters.
  EXPECT_EQ(chat::MarkupPlainText(u"<font1>   </font1><font1>&amp;&lt;</font1>"), u"&<");
  EXPECT_EQ(chat::MarkupPlainText(u"<font1>a<b</font1>"), u"");  // does not parse
}

}  // namespace
