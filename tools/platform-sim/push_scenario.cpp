#include "tools/platform-sim/push_scenario.h"

#include <memory>
#include <sstream>

namespace sim {
namespace {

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
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
}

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

bool ParseStep(const Json::Value& j, ScenarioStep& step, std::string& why) {
  if (!j.isObject()) return (why = "not an object", false);
  if (j.isMember("after_ms")) {
    if (!j["after_ms"].isNumeric()) return (why = "after_ms is not a number", false);
    step.after_ms = j["after_ms"].asInt64();
  }
  if (j.isMember("op")) {
    if (!j["op"].isIntegral()) return (why = "op is not an integer", false);
    step.op = j["op"].asUInt();
  }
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
    if (!j["repeat"].isIntegral()) return (why = "repeat is not an integer", false);
    step.kind = ScenarioStep::Kind::kRepeat;
    step.repeat = j["repeat"].asInt64();
    step.rate = j.get("rate", 0).isNumeric() ? j.get("rate", 0).asDouble() : 0;
    return true;
  }
  if (j.isMember("split")) {
    if (!j["split"].isArray()) return (why = "split is not an array", false);
    step.kind = ScenarioStep::Kind::kSplit;
    for (const auto& s : j["split"]) {
      if (!s.isIntegral() || s.asInt64() <= 0) return (why = "split sizes must be positive", false);
      step.split.push_back(static_cast<size_t>(s.asInt64()));
    }
    return true;
  }
  step.kind = ScenarioStep::Kind::kBody;
  return true;
}

}  // namespace

bool ParseScenario(const std::string& text, std::vector<ScenarioStep>& steps, std::string& error) {
  steps.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  while (std::getline(in, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json::Value j;
    std::string errs;
    ScenarioStep step;
    std::string why;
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
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, Substitute(body, std::to_string(n), std::to_string(t_us)));
}

std::vector<std::string> SplitBytes(const std::string& bytes, const std::vector<size_t>& sizes) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (size_t size : sizes) {
    if (pos >= bytes.size()) break;
    out.push_back(bytes.substr(pos, size));
    pos += size;
  }
  if (pos < bytes.size()) out.push_back(bytes.substr(pos));
  return out;
}

}  // namespace sim
