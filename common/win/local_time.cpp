/*
 * Reads the clock once and converts it into a local tm with localtime_r.
 */
#include "common/win/local_time.h"

namespace qr::win {

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

}  // namespace qr::win
