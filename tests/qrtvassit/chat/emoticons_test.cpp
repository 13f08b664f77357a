/*
 * Checks chat::ConvertEmoticonCodes, which turns each "[f:N]" into "[name]" from
 * chat::EmoticonNames. Only a plain decimal N from 0 to 103 is converted, and every other text is
 * left as it is. A slow regular-expression version serves as the reference for random texts. A run
 * of 100000 digits checks that long input still gives the expected result.
 */
#include "qrtvassit/chat/emoticons.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <vector>

using namespace qr;

namespace {

// Edge cases: a leading zero ("007", "01", "00"), 104, an empty or spaced code, a capital F and an
// unclosed bracket all stay as written. Inside "[f:[f:2]]" only the inner, well-formed code is
// converted.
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

// The conversion as a search and 104 replacements with regular expressions; fine for
// short texts, where the recursion of the library engine does no harm.
std::string ConvertWithRegex(const std::string& text) {
  static const std::regex search(R"(\[f:(\d*)\])");
  static const std::vector<std::regex> codes = [] {
    std::vector<std::regex> patterns;
    // Each pattern is the literal decimal of i, so "[f:07]" never matches the pattern for 7. This
    // is how the reference rejects leading zeros.
    for (int i = 0; i <= 103; ++i) patterns.emplace_back("\\[f:" + std::to_string(i) + "\\]");
    return patterns;
  }();
  // A quick gate: text without any "[f:digits]" comes back unchanged, without the 104 passes.
  if (!std::regex_search(text, search)) return text;
  std::string out = text;
  for (size_t i = 0; i < codes.size(); ++i) {
    out = std::regex_replace(out, codes[i], std::string(chat::EmoticonNames[i]));
  }
  return out;
}

TEST(Emoticons, ScannerGivesTheResultsOfTheRegularExpressions) {
  // Pieces are near-misses of a code, the range edges 103 and 104, and a ready-made "[f:1]".
  // Joined at random, they make codes split, nested or unclosed.
  const std::string pieces[] = {"[", "]", "f", ":", "[f:", "0", "1", "3", "9", "10", "103", "104",
                                "x", "F", " ", "\xE4\xBD\xA0", "[f:1]", "]]"};
  // A fixed seed, so a failing text is the same on every run.
  std::mt19937 random(7);
  for (int round = 0; round < 1000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    ASSERT_EQ(chat::ConvertEmoticonCodes(text), ConvertWithRegex(text)) << text;
  }
  // Every code up to 200 in context: 0..103 are converted, and 104..200 must stay.
  for (int i = 0; i <= 200; ++i) {
    const std::string text = "a[f:" + std::to_string(i) + "]b";
    ASSERT_EQ(chat::ConvertEmoticonCodes(text), ConvertWithRegex(text)) << text;
  }
}

TEST(Emoticons, HugeDigitRunStaysUnchangedWithoutRecursion) {
  std::string text = "[f:" + std::string(100000, '7');
  EXPECT_EQ(chat::ConvertEmoticonCodes(text), text);
  // Once closed, the 100000-digit code is still out of range and stays, while the "[f:0]" behind
  // it is converted.
  text += "][f:0]";
  EXPECT_EQ(chat::ConvertEmoticonCodes(text), "[f:" + std::string(100000, '7') + "][微笑]");
}

}  // namespace
