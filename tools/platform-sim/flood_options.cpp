/*
 * Recognises the three flood switches and checks each value: a finite rate above 0 and at most
 * 1e6, seconds from 1 to 86400, and a positive number of gift senders.
 */
#include "tools/platform-sim/flood_options.h"

#include <cmath>

#include "tools/common/strict_number.h"

namespace qr::sim {

bool ParseFloodOption(const std::vector<std::string>& args, size_t& i, FloodOptions& flood,
                      std::string& error) {
  const std::string& arg = args[i];
  if (arg != "--flood" && arg != "--flood-seconds" && arg != "--flood-gift-senders") return false;
  if (i + 1 >= args.size()) {
    error = arg + " needs a value";
    // Returns true with the error set, so the caller reports this message instead of calling the
    // switch unknown.
    return true;
  }
  const std::string& value = args[++i];
  bool ok = false;
  if (arg == "--flood") {
    ok = tools::ParseStrictNumber(value, flood.rate) && std::isfinite(flood.rate) && flood.rate > 0 &&
         flood.rate <= 1e6;
  } else if (arg == "--flood-seconds") {
    ok = tools::ParseStrictNumber(value, flood.seconds) && flood.seconds > 0 && flood.seconds <= 86400;
  } else {
    ok = tools::ParseStrictNumber(value, flood.gift_senders) && flood.gift_senders > 0;
  }
  if (!ok) error = "bad value for " + arg + ": " + value;
  return true;
}

}  // namespace qr::sim
