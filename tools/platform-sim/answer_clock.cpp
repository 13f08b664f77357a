#include "tools/platform-sim/answer_clock.h"

#include <charconv>

namespace qr::sim {
namespace {

// At `at` (just after "{now"): "}" or "+N}" / "-N}". The offset and the length up to
// and including "}", or false when the text is no placeholder.
bool ReadOffset(const std::string& text, size_t at, int64_t& offset, size_t& length) {
  offset = 0;
  size_t pos = at;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const bool minus = text[pos] == '-';
    ++pos;
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), n);
    if (ec != std::errc() || end == text.data() + pos || n > (int64_t{1} << 40)) return false;
    pos = static_cast<size_t>(end - text.data());
    offset = minus ? -n : n;
  }
  if (pos >= text.size() || text[pos] != '}') return false;
  length = pos + 1 - at;
  return true;
}

}  // namespace

std::string FillClock(std::string body, int64_t now_seconds) {
  static constexpr char kOpen[] = "{now";
  for (size_t at = body.find(kOpen); at != std::string::npos; at = body.find(kOpen, at)) {
    int64_t offset = 0;
    size_t tail = 0;
    if (!ReadOffset(body, at + 4, offset, tail)) {
      at += 4;
      continue;
    }
    const std::string value = std::to_string(now_seconds + offset);
    size_t begin = at;
    size_t end = at + 4 + tail;
    // A quoted placeholder on its own becomes a number.
    if (begin > 0 && body[begin - 1] == '"' && end < body.size() && body[end] == '"') {
      --begin;
      ++end;
    }
    body.replace(begin, end - begin, value);
    at = begin + value.size();
  }
  return body;
}

}  // namespace qr::sim
