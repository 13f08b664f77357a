#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/net/http.h"
#include "common/win/decimal.h"

namespace qr::net {
namespace {

HttpOptions WorkerHttpOptionsFrom(const char* text) {
  HttpOptions options;
  int64_t stall = 0;
  int64_t overall = 0;
  if (text == nullptr || !win::ParseMillisecondPair(text, 100, stall, overall)) return options;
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
