#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/chat/markup.h"
#include "qrtvassit/chat/markup_text.h"

#include <gtest/gtest.h>

namespace {

using chat::LineKind;

std::u16string F(std::u16string_view colour, std::u16string_view text) {
  return u"<font1 size=\"14\" font=\"微软雅黑\" bold=\"1\" color=\"" + std::u16string(colour) +
         u"\">" + std::u16string(text) + u"</font1>";
}

TEST(ChatLine, KindsComposeTheirParts) {
  const chat::LineStyle style{14, u"#123456"};
  const std::u16string role_markup = F(u"#ff9900", u"[房管]");
  const std::u16string tags_markup = F(u"#ff9900", u"[Lv3级]");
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
       {.name = u"G", .content = u"<c/>", .tags = tags_markup, .role = role_markup},
       role_markup + F(u"#5abefe", u"G") + tags_markup + u"<c/>"},
      {LineKind::JoinLine,
       {.name = u"", .tags = tags_markup},
       F(u"#ffffff", u"欢迎") + F(u"#5abefe", u"") + tags_markup + F(u"#ffffff", u"进入直播间")},
      {LineKind::NoticeLine,
       {.name = u"动态：", .content = u"X已被禁言"},
       F(u"#b82525", u"动态：") + F(u"#b82525", u"X已被禁言")},
      {LineKind::SuperAdminLine, {.content = u"[超管]S"}, F(u"#b82525", u"[超管]S")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chat::BuildChatLine(c.kind, style, c.parts), c.expected)
        << static_cast<int>(c.kind);
  }
}

TEST(ChatLine, OutsideTextIsEscapedAndReadsBackAsTyped) {
  const chat::LineStyle style{12, u"#fdfdfd"};
  const std::u16string typed = u"a<b & </font1><font1 color=\"#000\">x";
  const std::u16string line =
      chat::BuildChatLine(LineKind::SpeakLine, style, {.name = u"<n>", .content = typed});
  EXPECT_EQ(line.find(u"</font1><font1 color"), std::u16string::npos);
  EXPECT_EQ(chat::MarkupPlainText(line), u"<n>" + typed);
}

TEST(MarkupText, ReadsFirstTextOfEachElement) {
  EXPECT_EQ(chat::MarkupPlainText(u"<font1>A </font1><font1>送给主播 </font1><font1>花x5</font1>"),
            u"A 送给主播 花x5");
  EXPECT_EQ(chat::MarkupPlainText(u"lead<font1>a<b>in</b>tail</font1>"), u"leadain");
  EXPECT_EQ(chat::MarkupPlainText(u"<font1>   </font1><font1>&amp;&lt;</font1>"), u"&<");
  EXPECT_EQ(chat::MarkupPlainText(u"<font1>a<b</font1>"), u"");  // does not parse
}

}  // namespace
