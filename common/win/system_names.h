// Names of this machine's system and processor, and today's UTC date, in forms a crash
// handler can use: the names are read ahead into fixed storage, the date is computed
// without the C library's time-zone machinery (which takes a lock).
#pragma once

#include <cstdint>

namespace qr::win {

struct SystemNames {
  char system[65] = "";        // kernel name, "Linux"
  char release[65] = "";       // kernel release, "6.1.0-18-amd64"
  char version[65] = "";       // kernel build, "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
  char distribution[128] = ""; // PRETTY_NAME of /etc/os-release, "Debian GNU/Linux 12 (bookworm)"
  char processor[256] = "";    // "model name" of /proc/cpuinfo; empty when it cannot be read
};

// Reads the names now (not async-signal-safe: call it ahead of any crash).
void ReadSystemNames(SystemNames* names);

struct UtcDate {
  int year = 1970;
  int month = 1;
  int day = 1;
};

// Today's date in UTC. Async-signal-safe.
UtcDate CurrentUtcDate();
// The UTC date of a time in seconds since 1970-01-01 (negative before it).
UtcDate UtcDateFromSeconds(int64_t seconds);

}  // namespace qr::win
