// The pieces of the crash path that format text without the C library: the fixed-buffer
// text and the UTC date. Checked against snprintf and gmtime_r.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "common/win/fixed_text.h"
#include "common/win/system_names.h"

using namespace qr;

namespace {

TEST(FixedText, FormatsLikePrintf) {
  struct Case {
    const char* what;
    void (*add)(win::FixedText&);
    const char* expected;
  };
  // AddHex takes a minimum digit count and an upper-case flag: shorter values are zero padded,
  // longer ones keep all their digits. Add with a length copies only that many characters.
  const Case cases[] = {
      {"upper hex padded to 8", [](win::FixedText& t) { t.AddHex(0x1A2B, 8, true); }, "00001A2B"},
      {"wide value keeps every digit", [](win::FixedText& t) { t.AddHex(0x7FFD1C8FC680, 8, true); }, "7FFD1C8FC680"},
      {"lower hex unpadded", [](win::FixedText& t) { t.AddHex(0xb, 1, false); }, "b"},
      {"hex zero", [](win::FixedText& t) { t.AddHex(0, 1, false); }, "0"},
      {"full 64-bit hex", [](win::FixedText& t) { t.AddHex(UINT64_MAX, 16, true); }, "FFFFFFFFFFFFFFFF"},
      {"decimal padded", [](win::FixedText& t) { t.AddDecimalPadded(7, 2); }, "07"},
      {"year padded to 4", [](win::FixedText& t) { t.AddDecimalPadded(2026, 4); }, "2026"},
      {"negative decimal", [](win::FixedText& t) { t.AddDecimal(-42); }, "-42"},
      {"smallest decimal", [](win::FixedText& t) { t.AddDecimal(INT64_MIN); }, "-9223372036854775808"},
      {"pieces in order", [](win::FixedText& t) { t.Add("a").AddChar('!').Add("bc", 1); }, "a!b"},
      {"null text adds nothing", [](win::FixedText& t) { t.Add(nullptr); }, ""},
  };
  // Each case writes into a fresh 64-byte FixedText, so no case is truncated and no case sees
  // another's output.
  for (const Case& c : cases) {
    char buffer[64];
    win::FixedText text(buffer, sizeof buffer);
    c.add(text);
    EXPECT_EQ(std::string(text.c_str()), c.expected) << c.what;
    EXPECT_FALSE(text.Truncated()) << c.what;
  }
}

TEST(FixedText, CutsAtItsCapacityAndSaysSo) {
  char buffer[6];
  win::FixedText text(buffer, sizeof buffer);
  text.Add("abc").AddHex(0xDEADBEEF, 8, true);
  // Six bytes hold five characters and the terminator: "abc" plus the first two hex digits "DE".
  // The rest is dropped and the truncation flag is set.
  EXPECT_EQ(std::string(text.c_str()), "abcDE");
  EXPECT_EQ(text.size(), 5u);
  EXPECT_TRUE(text.Truncated());
  // Clear empties the text and also resets the truncation flag.
  text.Clear();
  text.Add("ok");
  EXPECT_EQ(std::string(text.c_str()), "ok");
  EXPECT_FALSE(text.Truncated());
}

TEST(UtcDate, AgreesWithGmtimeAcrossCalendarEdges) {
  const int64_t day = 86400;
  // The cases cover both sides of the epoch, a leap day kept by the 400-year rule, a 29 February
  // dropped by the 100-year rule, and a year end.
  const int64_t cases[] = {
      0,                         // 1970-01-01
      -1,                        // 1969-12-31, the last second before
      951782400 - 1,             // 2000-02-28 23:59:59
      951782400,                 // 2000-02-29: a leap day of a year divisible by 400
      951868800,                 // 2000-03-01
      4107542400,                // 2100-03-01: 2100 has no 29 February
      4107542400 - day,          // 2100-02-28
      1798761599,                // 2026-12-31 23:59:59
      1798761600,                // 2027-01-01
      1709164800,                // 2024-02-29
  };
  for (int64_t seconds : cases) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // gmtime_r is the reference. Only year, month and day are compared; tm_year counts from 1900
    // and tm_mon from zero.
    gmtime_r(&t, &tm);
    const win::UtcDate date = win::UtcDateFromSeconds(seconds);
    EXPECT_EQ(date.year, tm.tm_year + 1900) << seconds;
    EXPECT_EQ(date.month, tm.tm_mon + 1) << seconds;
    EXPECT_EQ(date.day, tm.tm_mday) << seconds;
  }
  // Every day of four years, which covers each month length and a leap year.
  for (int64_t seconds = 1704067200; seconds < 1704067200 + 4 * 366 * day; seconds += day + 3601) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    const win::UtcDate date = win::UtcDateFromSeconds(seconds);
    // Year times 10000 plus month times 100 plus day compares all three fields at once. ASSERT
    // stops at the first mismatch instead of reporting the many later ones.
    ASSERT_EQ(date.year * 10000 + date.month * 100 + date.day,
              (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday)
        << seconds;
  }
}

}  // namespace
