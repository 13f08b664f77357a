/*
 * Lists the helper's modes by name so main can dispatch on them, and writes stdout lines under one
 * lock so threads never interleave them.
 */
#include "tests/common/win/peer_modes.h"

#include <cstdio>
#include <mutex>

namespace peer {

std::vector<Mode> Modes() {
  return {
      {"window", RunWindow},
      {"raw-post", RunRawPost},
      {"objects", RunObjects},
      {"module", RunModule},
  };
}

void Say(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace peer
