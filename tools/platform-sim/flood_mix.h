// platform-sim's flood: a raid on a room as a stream of push bodies. The mix is what a
// busy room sends: mostly chat with level, fans, guard and noble tags and emoticon
// codes, some welcomes, some gifts (a few of them beans). Every chat and welcome body
// carries its send time as "@<microseconds since 1970>" at the end of its visible text
// (the chat text, the newcomer's name), so a receiver can tell how long a line took to
// show. Gift senders come from a fixed pool, so the gift pane and a ledger see repeat
// senders merging as in a real room.
#pragma once

#include <cstdint>
#include <string>

#include "tools/platform-sim/flood_options.h"
#include "tools/platform-sim/push_scenario.h"

namespace qr::sim {

// The scenario step of a flood: rate x seconds bodies of the mix, paced at the rate.
ScenarioStep FloodStep(const FloodOptions& flood);

// Body number `n` of the mix, sent at `t_us` (compact UTF-8 JSON). The same n gives the
// same kind and sender, so two runs of a flood are alike.
std::string FloodBody(int64_t n, int64_t t_us, int gift_senders);

// Bodies out of 20 of each kind, in the order FloodBody cycles through them.
inline constexpr int kFloodChatPer20 = 15;
inline constexpr int kFloodWelcomePer20 = 3;
inline constexpr int kFloodGiftPer20 = 2;

}  // namespace qr::sim
