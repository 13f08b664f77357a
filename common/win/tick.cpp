/*
 * Reads CLOCK_BOOTTIME, which keeps counting during suspend, and truncates the millisecond count
 * to 32 bits.
 */
#include "common/win/tick.h"

#include <time.h>

namespace qr::win {

uint32_t GetTickCount32() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

}  // namespace qr::win
