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

}  // namespace
