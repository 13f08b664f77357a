/*
 * Checks the two decimal readers. ParseDecimal32 behaves like atoi: it skips leading white space,
 * takes one optional sign, stops at the first non-digit, gives 0 when no digit follows, and clamps
 * to the int32 range. ParseMillisecondPair accepts only two plain digit runs joined by one comma,
 * with no sign, space or trailing text, and rejects values that overflow.
 */
#include "common/win/decimal.h"

#include <gtest/gtest.h>

using namespace qr;

namespace {

TEST(Decimal, ReadsLikeTheClassicConversion) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"123", 123},         {"  123abc", 123},          {"abc", 0},
      {"", 0},              {"-42", -42},               {"+7", 7},
      {"\t\n 9", 9},        {"99999999999", 2147483647}, {"-99999999999", -2147483648},
      {"2147483647", 2147483647}, {"-2147483648", -2147483648}, {"- 5", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win::ParseDecimal32(std::string_view(c.text)), c.value) << c.text;
  }
  EXPECT_EQ(win::ParseDecimal32(std::u16string_view(u" 88x")), 88);
  EXPECT_EQ(win::ParseDecimal64("9999999999"), 9999999999LL);
}

TEST(Decimal, MillisecondPairsTakeTwoWholeNumbersAndNothingElse) {
  struct Case {
    const char* text;
    bool ok;
    int64_t a, b;
  } cases[] = {
      {"2000,3000", true, 2000, 3000},  {"100,100", true, 100, 100},
      {"99,2000", false, 7, 7},         {"2000", false, 7, 7},
      {"2000,", false, 7, 7},           {" 2000,3000", false, 7, 7},
      {"2000,3000x", false, 7, 7},      {"2000,3000,4000", false, 7, 7},
      {"+2000,3000", false, 7, 7},      {"-2000,3000", false, 7, 7},
      {"99999999999999999999,1000", false, 7, 7},
  };
  for (const Case& c : cases) {
    // Both outputs start at 7, so a failed parse is seen to leave them untouched; the 100 passed
    // in is what rejects the 99 row.
    int64_t a = 7, b = 7;
    EXPECT_EQ(qr::win::ParseMillisecondPair(c.text, 100, a, b), c.ok) << c.text;
    EXPECT_EQ(a, c.a) << c.text;
    EXPECT_EQ(b, c.b) << c.text;
  }
}

}  // namespace
