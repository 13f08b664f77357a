#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/net/http.h"

namespace qr::net {
namespace {

HttpOptions WorkerHttpOptionsFrom(const char* text) {
  HttpOptions options;
  if (text == nullptr) return options;
  const std::string_view value(text);
  const size_t comma = value.find(',');
  if (comma == std::string_view::npos) return options;
  const auto read = [](std::string_view part, int64_t& ms) {
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), ms);
    return ec == std::errc() && end == part.data() + part.size() && ms >= 100;
  };
  int64_t stall = 0;
  int64_t overall = 0;
  if (!read(value.substr(0, comma), stall) || !read(value.substr(comma + 1), overall))
    return options;
  options.receive_stall_limit = std::chrono::milliseconds(stall);
  options.overall_limit = std::chrono::milliseconds(overall);
  return options;
}

}  // namespace

const HttpOptions& WorkerHttpOptions() {
  // Read once: every request of a run keeps the same limits.
  static const HttpOptions options = WorkerHttpOptionsFrom(std::getenv(kHttpDeadlinesVariable));
  return options;
}

}  // namespace qr::net
