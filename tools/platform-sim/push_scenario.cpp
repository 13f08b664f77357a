/*
 * Turns a scenario text of JSON lines into ScenarioStep values and renders the bodies the push
 * server sends. ParseScenario reads line by line, and ParseStep picks each step's kind from which
 * members are present. At play time, RenderBody fills the "{n}" and "{t_us}" placeholders into a
 * body's strings, and SplitBytes cuts one built packet into several messages. Only ParseScenario,
 * RenderBody and SplitBytes are visible outside this file; the helpers above them serve those
 * three.
 */
#include "tools/platform-sim/push_scenario.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>

namespace qr::sim {
namespace {

// Spaces and colons between digits are ignored, so "0a 1B" and "0a:1b" both give the two bytes
// 0x0a and 0x1b. An odd digit count or any other character fails.
bool DecodeHex(const std::string& hex, std::string& out) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string digits;
  for (char c : hex) {
    if (c == ' ' || c == ':') continue;
    digits += c;
  }
  // A byte needs two digits, so "abc" fails here before any byte is written.
  if (digits.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int hi = nibble(digits[i]), lo = nibble(digits[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that itself contains the
  // placeholder is not expanded again and cannot loop.
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
}

// Only string values change; object keys, numbers, booleans and null come back as they were, and
// objects and arrays are rebuilt recursively around the substituted strings.
Json::Value Substitute(const Json::Value& v, const std::string& n, const std::string& t) {
  if (v.isString()) {
    std::string s = v.asString();
    ReplaceAll(s, "{n}", n);
    ReplaceAll(s, "{t_us}", t);
    return s;
  }
  if (v.isObject()) {
    Json::Value out(Json::objectValue);
    for (const auto& name : v.getMemberNames()) out[name] = Substitute(v[name], n, t);
    return out;
  }
  if (v.isArray()) {
    Json::Value out(Json::arrayValue);
    for (const auto& item : v) out.append(Substitute(item, n, t));
    return out;
  }
  return v;
}

constexpr int64_t kMaxPauseMs = 24LL * 60 * 60 * 1000;  // a day
constexpr int64_t kMaxOp = 0xFFFFFFFFLL;                  // the header's op is 32 bits

// An integer member within [low, high]. Fractions, texts and numbers outside the range
// (however large) are refused with a reason naming the member.
bool ReadInteger(const Json::Value& v, const char* name, int64_t low, int64_t high, int64_t& out,
                 std::string& why) {
  // asInt64 is reached only after isInt64 succeeds, so an out-of-range number is refused here
  // rather than converted.
  if (!v.isInt64() || v.asInt64() < low || v.asInt64() > high) {
    why = std::string(name) + " must be an integer from " + std::to_string(low) + " to " +
          std::to_string(high);
    return false;
  }
  out = v.asInt64();
  return true;
}

bool ParseStep(const Json::Value& j, ScenarioStep& step, std::string& why) {
  // The comma expression sets the reason and yields false in one return.
  if (!j.isObject()) return (why = "not an object", false);
  // after_ms and op are read before the kind is chosen, so every kind, close and raw_hex included,
  // may carry them.
  if (j.isMember("after_ms")) {
    // Fractions of a millisecond are allowed and cut off.
    const Json::Value& v = j["after_ms"];
    // Negative numbers fail the >= 0 test, and the upper bound is exclusive at one day plus one
    // millisecond, so 86400000.9 passes and is cut to 86400000.
    if (!v.isNumeric() || !(v.asDouble() >= 0) || v.asDouble() >= double(kMaxPauseMs + 1)) {
      return (why = "after_ms must be a number from 0 to " + std::to_string(kMaxPauseMs), false);
    }
    // Truncation toward zero: 2.9 becomes 2 ms.
    step.after_ms = static_cast<int64_t>(v.asDouble());
  }
  if (j.isMember("op")) {
    int64_t op = 0;
    if (!ReadInteger(j["op"], "op", 0, kMaxOp, op, why)) return false;
    step.op = static_cast<uint32_t>(op);
  }
  // Members are tried in a fixed order: close wins over raw_hex, which wins over bodies, then
  // body. Later members on the same line are ignored.
  if (j.isMember("close")) {
    step.kind = ScenarioStep::Kind::kClose;
    return true;
  }
  if (j.isMember("raw_hex")) {
    step.kind = ScenarioStep::Kind::kRawHex;
    if (!j["raw_hex"].isString() || !DecodeHex(j["raw_hex"].asString(), step.raw)) {
      return (why = "raw_hex is not hexadecimal", false);
    }
    return true;
  }
  if (j.isMember("bodies")) {
    if (!j["bodies"].isArray()) return (why = "bodies is not an array", false);
    step.kind = ScenarioStep::Kind::kBodies;
    for (const auto& b : j["bodies"]) step.bodies.push_back(b);
    return true;
  }
  if (!j.isMember("body")) return (why = "no body, bodies, raw_hex or close", false);
  step.body = j["body"];
  if (j.isMember("repeat")) {
    // A repeat of 0 is allowed; the flood then ends at once with nothing sent.
    if (!ReadInteger(j["repeat"], "repeat", 0, INT64_MAX, step.repeat, why)) return false;
    step.kind = ScenarioStep::Kind::kRepeat;
    if (j.isMember("rate")) {
      const Json::Value& rate = j["rate"];
      // Negative and non-finite rates are refused; 0 keeps the default of sending as fast as
      // possible.
      if (!rate.isNumeric() || !(rate.asDouble() >= 0) || !std::isfinite(rate.asDouble())) {
        return (why = "rate must be a number of bodies per second, 0 or more", false);
      }
      step.rate = rate.asDouble();
    }
    return true;
  }
  if (j.isMember("split")) {
    if (!j["split"].isArray()) return (why = "split is not an array", false);
    step.kind = ScenarioStep::Kind::kSplit;
    for (const auto& s : j["split"]) {
      int64_t size = 0;
      // Each split size must be at least 1.
      if (!ReadInteger(s, "split size", 1, INT64_MAX, size, why)) return false;
      step.split.push_back(static_cast<size_t>(size));
    }
    return true;
  }
  step.kind = ScenarioStep::Kind::kBody;
  return true;
}

}  // namespace

// Any step already parsed stays in `steps` when a later line fails, so callers must check the
// result before using them.
bool ParseScenario(const std::string& text, std::vector<ScenarioStep>& steps, std::string& error) {
  steps.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  while (std::getline(in, line)) {
    // Blank lines still count, so the number in an error matches the line in the file.
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json::Value j;
    std::string errs;
    ScenarioStep step;
    std::string why;
    // When parsing succeeds, ParseStep's result is not checked; a non-empty `why` is what signals
    // its failure.
    if (!reader->parse(line.data(), line.data() + line.size(), &j, &errs)) why = "not JSON";
    else ParseStep(j, step, why);
    if (!why.empty()) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    steps.push_back(std::move(step));
  }
  return true;
}

std::string RenderBody(const Json::Value& body, int64_t n, int64_t t_us) {
  Json::StreamWriterBuilder builder;
  // Empty indentation gives one-line JSON, and emitUTF8 writes non-ASCII text unescaped.
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, Substitute(body, std::to_string(n), std::to_string(t_us)));
}

std::vector<std::string> SplitBytes(const std::string& bytes, const std::vector<size_t>& sizes) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (size_t size : sizes) {
    // Sizes past the end of the bytes are dropped. With 10 bytes and sizes {3, 4} the messages are
    // 3, 4 and 3 bytes; with sizes {3, 20} they are 3 and 7, and no remainder follows.
    if (pos >= bytes.size()) break;
    out.push_back(bytes.substr(pos, size));
    pos += size;
  }
  // Bytes left after the last size become one final message. Empty input gives no messages.
  if (pos < bytes.size()) out.push_back(bytes.substr(pos));
  return out;
}

}  // namespace qr::sim
