// The simulators' numbers: the whole text in plain decimal, within range, or refused
// with the target untouched.
#include "tools/common/strict_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using qr::tools::ParseStrictNumber;

namespace {

// Parses `text` into a T preset to 77. On refusal it checks that the 77 survived and returns
// nullopt, so every refusal case below also tests that the target is left untouched.
template <typename T>
std::optional<T> Parse(const char* text) {
  T value = 77;
  if (ParseStrictNumber(text, value)) return value;
  EXPECT_EQ(value, 77) << text << ": a refused text leaves the target alone";
  return std::nullopt;
}

TEST(StrictNumber, WholeDecimalTextsWithinRangeOnly) {
  EXPECT_EQ(Parse<int>("42"), 42);
  EXPECT_EQ(Parse<int>("-10"), -10);
  EXPECT_EQ(Parse<int>("0"), 0);
  EXPECT_EQ(Parse<int64_t>("86400"), 86400);
  EXPECT_EQ(Parse<int64_t>("9223372036854775807"), INT64_MAX);
  // Each of these is refused for its own reason: empty text, a leading or trailing space, a plus
  // sign, trailing letters, hex, a fraction or exponent for an int, a bare minus, and 2147483648,
  // which is one past the int maximum.
  for (const char* bad : {"", " 1", "1 ", "+1", "1x", "0x10", "1.5", "1e3", "two", "-", "2147483648"}) {
    EXPECT_FALSE(Parse<int>(bad)) << bad;
  }
  EXPECT_FALSE(Parse<int64_t>("9223372036854775808"));

  EXPECT_EQ(Parse<double>("2.5"), 2.5);
  EXPECT_EQ(Parse<double>("1e3"), 1000.0);
  EXPECT_EQ(Parse<double>("-0.25"), -0.25);
  // 1e999 overflows a double, so it counts as out of range, like the one-past-maximum integers
  // above.
  for (const char* bad : {"", " 2", "2.5x", "+2", "1e999", ","}) EXPECT_FALSE(Parse<double>(bad)) << bad;
  // Callers bound these themselves.
  EXPECT_TRUE(std::isinf(*Parse<double>("inf")));
  EXPECT_TRUE(std::isnan(*Parse<double>("nan")));
}

}  // namespace
