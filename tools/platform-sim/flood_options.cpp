#include "tools/platform-sim/flood_options.h"

#include <charconv>
#include <cmath>

namespace qr::sim {
namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& out) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

}  // namespace

bool ParseFloodOption(const std::vector<std::string>& args, size_t& i, FloodOptions& flood,
                      std::string& error) {
  const std::string& arg = args[i];
  if (arg != "--flood" && arg != "--flood-seconds" && arg != "--flood-gift-senders") return false;
  if (i + 1 >= args.size()) {
    error = arg + " needs a value";
    return true;
  }
  const std::string& value = args[++i];
  bool ok = false;
  if (arg == "--flood") {
    ok = ParseNumber(value, flood.rate) && std::isfinite(flood.rate) && flood.rate > 0 &&
         flood.rate <= 1e6;
  } else if (arg == "--flood-seconds") {
    ok = ParseNumber(value, flood.seconds) && flood.seconds > 0 && flood.seconds <= 86400;
  } else {
    ok = ParseNumber(value, flood.gift_senders) && flood.gift_senders > 0;
  }
  if (!ok) error = "bad value for " + arg + ": " + value;
  return true;
}

}  // namespace qr::sim
