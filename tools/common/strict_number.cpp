/*
 * All three overloads share one std::from_chars template. It refuses any error, such as an
 * out-of-range value, and any unread trailing text, so "12x" fails. out is written only on
 * success.
 */
#include "tools/common/strict_number.h"

#include <charconv>

namespace qr::tools {
namespace {

template <typename T>
bool ParseWhole(std::string_view text, T& out) {
  T value{};
  const char* const end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || stop != end) return false;
  out = value;
  return true;
}

}  // namespace

bool ParseStrictNumber(std::string_view text, int& out) { return ParseWhole(text, out); }
bool ParseStrictNumber(std::string_view text, int64_t& out) { return ParseWhole(text, out); }
bool ParseStrictNumber(std::string_view text, double& out) { return ParseWhole(text, out); }

}  // namespace qr::tools
