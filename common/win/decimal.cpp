/*
 * Reads integers from text as the header describes, for 32- and 64-bit results and for 8- and
 * 16-bit characters, and splits a "<a>,<b>" pair of millisecond counts. Parse saturates to the
 * range of its own result type instead of failing, while ParseMillisecondPair rejects anything
 * malformed.
 */
#include "common/win/decimal.h"

#include <charconv>
#include <limits>

namespace qr::win {
namespace {

template <typename Char>
bool IsSpace(Char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <typename Char, typename Int>
Int Parse(std::basic_string_view<Char> text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate as a negative number so the minimum fits.
  constexpr Int kMin = std::numeric_limits<Int>::min();
  constexpr Int kMax = std::numeric_limits<Int>::max();
  Int value = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const Int digit = static_cast<Int>(text[i] - '0');
    if (saturated) continue;
    // value * 10 - digit would go below kMin exactly when value is less than (kMin + digit) / 10,
    // which truncates toward zero. Once saturated, the remaining digits are still consumed but
    // ignored.
    if (value < (kMin + digit) / 10) {
      saturated = true;
      value = kMin;
      continue;
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  // A positive number that reached kMin was too large for Int, e.g. "2147483648" for int32_t, so
  // it saturates to kMax.
  if (value == kMin) return kMax;
  return -value;
}

}  // namespace

int32_t ParseDecimal32(std::string_view text) { return Parse<char, int32_t>(text); }
int32_t ParseDecimal32(std::u16string_view text) { return Parse<char16_t, int32_t>(text); }
int64_t ParseDecimal64(std::string_view text) { return Parse<char, int64_t>(text); }

bool ParseMillisecondPair(std::string_view text, int64_t least, int64_t& a, int64_t& b) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  const auto read = [least](std::string_view part, int64_t& ms) {
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), ms);
    return ec == std::errc() && end == part.data() + part.size() && ms >= least;
  };
  int64_t first = 0;
  int64_t second = 0;
  if (!read(text.substr(0, comma), first) || !read(text.substr(comma + 1), second)) return false;
  a = first;
  b = second;
  return true;
}

}  // namespace qr::win
