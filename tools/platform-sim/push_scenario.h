// Scenario files of the simulated push server: JSON lines, one step each, played to a
// connection after it has authenticated.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qr::sim {

struct ScenarioStep {
  enum class Kind { kBody, kBodies, kSplit, kRawHex, kClose, kRepeat };
  Kind kind = Kind::kBody;
  int64_t after_ms = 0;          // counted from the previous step
  uint32_t op = 5;               // op of the packets built from bodies
  Json::Value body;              // kBody, kSplit, kRepeat
  std::vector<Json::Value> bodies;  // kBodies
  std::vector<size_t> split;     // kSplit: message sizes
  std::string raw;               // kRawHex: decoded bytes
  int64_t repeat = 0;            // kRepeat: count
  double rate = 0;               // kRepeat: bodies per second (0 = as fast as possible)
  int flood_gift_senders = 0;    // kRepeat: > 0 sends the flood mix (flood_mix.h), not body
};

// Parses a scenario; `error` names the first bad line. Blank lines are skipped.
bool ParseScenario(const std::string& text, std::vector<ScenarioStep>& steps, std::string& error);

// Compact JSON (UTF-8 kept as is) of `body` with "{n}" and "{t_us}" in every string
// replaced by `n` and `t_us`.
std::string RenderBody(const Json::Value& body, int64_t n, int64_t t_us);

// Splits `bytes` into messages of the given sizes; what is left goes into a last message.
std::vector<std::string> SplitBytes(const std::string& bytes, const std::vector<size_t>& sizes);

}  // namespace qr::sim
