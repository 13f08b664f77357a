// platform-sim's flood switches: --flood RATE, --flood-seconds N, --flood-gift-senders N.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qr::sim {

struct FloodOptions {
  double rate = 0;         // bodies per second; 0: no flood
  int64_t seconds = 60;    // how long the flood lasts
  int gift_senders = 200;  // distinct gift senders in the pool
};

// When args[i] is a flood switch, reads it and its value (advancing i) and returns
// true; `error` is set when the value is bad. False for any other argument.
bool ParseFloodOption(const std::vector<std::string>& args, size_t& i, FloodOptions& flood,
                      std::string& error);

inline constexpr char kFloodHelp[] =
    "  --flood RATE       instead of a scenario, flood every join with RATE bodies per second\n"
    "                     of the raid mix (chat with tags and emoticons, welcomes, gifts;\n"
    "                     chat and welcomes end their text with @<send time in us>)\n"
    "  --flood-seconds N  how long the flood lasts (default 60)\n"
    "  --flood-gift-senders N\n"
    "                     distinct gift senders in the mix (default 200)\n";

}  // namespace qr::sim
