/*
 * Collects the kernel, distribution and processor names into the fixed arrays of SystemNames, and
 * turns wall-clock seconds into a UTC date. The names are read through std::string and ifstream,
 * which allocate, and are then cut to fit each array. The date conversion is plain integer
 * arithmetic on the clock_gettime seconds.
 */
#include "common/win/system_names.h"

#include <sys/utsname.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace qr::win {
namespace {

// `capacity` must be at least 1. At most capacity - 1 bytes are copied, so a 70-character release
// in a 65-byte field keeps its first 64.
void CopyInto(char* out, size_t capacity, const std::string& text) {
  const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Text made only of whitespace gives an empty string.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string ValueAfterColon(const std::string& line) {
  const size_t colon = line.find(':');
  return colon == std::string::npos ? std::string() : Trim(line.substr(colon + 1));
}

// Strips one matching pair of quotes only; a lone quote character is left as is.
std::string Unquote(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

std::string ProcessorName() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // rfind at position 0 is a prefix test; the first "model name" line, that of the first
    // processor listed, is the one used.
    if (line.rfind("model name", 0) == 0) return ValueAfterColon(line);
  }
  return {};
}

std::string DistributionName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      // 12 is the length of "PRETTY_NAME="; the second file is read only when the first is missing
      // or lacks that key.
      if (line.rfind("PRETTY_NAME=", 0) == 0) return Unquote(Trim(line.substr(12)));
    }
  }
  return {};
}

}  // namespace

void ReadSystemNames(SystemNames* names) {
  *names = SystemNames{};
  utsname u{};
  if (uname(&u) == 0) {
    CopyInto(names->system, sizeof names->system, u.sysname);
    CopyInto(names->release, sizeof names->release, u.release);
    CopyInto(names->version, sizeof names->version, u.version);
  }
  CopyInto(names->distribution, sizeof names->distribution, DistributionName());
  CopyInto(names->processor, sizeof names->processor, ProcessorName());
}

UtcDate CurrentUtcDate() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return UtcDateFromSeconds(static_cast<int64_t>(now.tv_sec));
}

UtcDate UtcDateFromSeconds(int64_t seconds) {
  // Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
  int64_t z = seconds / 86400;
  // Division truncates toward zero, so negative times need one day less: -1 second gives z = 0,
  // then -1, which is 1969-12-31.
  if (seconds % 86400 < 0) --z;
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  UtcDate date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

}  // namespace qr::win
