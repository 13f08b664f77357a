#include "qrtvassit/chat/emoticons.h"

#include <gtest/gtest.h>

namespace {

TEST(Emoticons, ConvertsCodesZeroTo103Only) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"abc[f:0]def[f:13]", "abc[微笑]def[呲牙]"},
      {"[f:103][f:104]", "[左太极][f:104]"},
      {"[f:007][f:01][f:00]", "[f:007][f:01][f:00]"},
      {"x[f:]y", "x[f:]y"},
      {"no codes here", "no codes here"},
      {"", ""},
      {"[f:1][f:1]", "[撇嘴][撇嘴]"},
      {"[f:[f:2]]", "[f:[色]]"},
      {"[f:12[f:33]", "[f:12[嘘...]"},
      {"[F:1][f: 1][f:1 ]", "[F:1][f: 1][f:1 ]"},
      {"[f:99999999999999999999]", "[f:99999999999999999999]"},
      {"end[f:5", "end[f:5"},
  };
  for (const auto& c : cases) EXPECT_EQ(chat::ConvertEmoticonCodes(c.in), c.out) << c.in;
}

TEST(Emoticons, HugeDigitRunStaysUnchangedWithoutRecursion) {
  std::string text = "[f:" + std::string(100000, '7');
  EXPECT_EQ(chat::ConvertEmoticonCodes(text), text);
  text += "][f:0]";
  EXPECT_EQ(chat::ConvertEmoticonCodes(text), "[f:" + std::string(100000, '7') + "][微笑]");
}

}  // namespace
