/*
 * Tests the text conversions in win. It covers UTF-8/UTF-16 round trips and U+FFFD for overlong,
 * truncated or lone-surrogate input. It also checks that the ANSI code page is UTF-8 in the test
 * locale and that CutUtf16 keeps surrogate pairs whole.
 */
#include "common/win/text.h"

#include <gtest/gtest.h>

using namespace qr;

namespace {

TEST(Text, Utf8Utf16RoundTrip) {
  const std::string samples[] = {"", "abc", "成功连接直播间", "emoji \xF0\x9F\x98\x80 end"};
  for (const auto& s : samples) EXPECT_EQ(win::Utf16ToUtf8(win::Utf8ToUtf16(s)), s);
  // A four-byte UTF-8 character needs a surrogate pair, so it takes two UTF-16 units.
  EXPECT_EQ(win::Utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u);
}

TEST(Text, InvalidSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(win::Utf8ToUtf16("a\xC0\xAF" "b"), u"a\uFFFDb");  // overlong '/'
  EXPECT_EQ(win::Utf8ToUtf16("a\xE4\xBD"), u"a\uFFFD");            // truncated
  EXPECT_EQ(win::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, AnsiCodePageIsUtf8UnderTheCLocale) {
  // The tests run without LANG/LC_ALL set or with C.UTF-8; both mean UTF-8 here.
  EXPECT_EQ(win::AnsiCodePageName(), "UTF-8");
  EXPECT_EQ(win::AnsiToUtf16(win::Utf16ToAnsi(u"成功连接直播间")), u"成功连接直播间");
}

TEST(Text, CutNeverSplitsASurrogatePair) {
  const std::u16string s = u"ab\U0001F600c";
  // s holds a, b, two surrogate units and c. A limit of 3 would end inside the pair, so only "ab"
  // is kept; 4 takes the whole pair, and 10 returns s unchanged.
  EXPECT_EQ(win::CutUtf16(s, 3), u"ab");
  EXPECT_EQ(win::CutUtf16(s, 4), u"ab\U0001F600");
  EXPECT_EQ(win::CutUtf16(s, 10), s);
}

}  // namespace
