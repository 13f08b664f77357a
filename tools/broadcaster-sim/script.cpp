/*
 * Reads broadcaster-sim steps from JSON text. The helpers Text, Flag and Integer leave an optional
 * unset when its key is missing and stop with a message naming the key when its type is wrong.
 * ParseStep reads one line into a Step, and ParseScript feeds it line by line, keeping file order.
 */
#include "tools/broadcaster-sim/script.h"

#include <json/json.h>

#include <memory>
#include <sstream>

#include "common/win/text.h"

namespace qr::bsim {
namespace {

// A missing key counts as success, so a step changes only what it names.
bool Text(const Json::Value& root, const char* key, std::optional<std::u16string>& out, std::string& error) {
  if (!root.isMember(key)) return true;
  if (!root[key].isString()) {
    error = std::string(key) + " must be a text";
    return false;
  }
  out = win::Utf8ToUtf16(root[key].asString());
  return true;
}

bool Flag(const Json::Value& root, const char* key, std::optional<bool>& out, std::string& error) {
  if (!root.isMember(key)) return true;
  if (!root[key].isBool()) {
    error = std::string(key) + " must be true or false";
    return false;
  }
  out = root[key].asBool();
  return true;
}

bool Integer(const Json::Value& root, const char* key, std::optional<int64_t>& out, std::string& error) {
  if (!root.isMember(key)) return true;
  if (!root[key].isInt64()) {
    error = std::string(key) + " must be an integer";
    return false;
  }
  out = root[key].asInt64();
  return true;
}

}  // namespace

bool ParseStep(const std::string& line, Step& step, std::string& error) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string parse_error;
  // A line that parses but is not an object, such as an array or a bare number, is refused as
  // well.
  if (!reader->parse(line.data(), line.data() + line.size(), &root, &parse_error) || !root.isObject()) {
    error = "not a JSON object";
    return false;
  }
  // The step is reset before reading, so no value from an earlier call carries over. On failure it
  // may still hold the members read so far.
  step = Step{};
  std::optional<int64_t> at, message, wparam, lparam;
  std::optional<bool> send, quit;
  // The chain stops at the first bad member, so error names just that one, checked in this order.
  if (!Integer(root, "at_ms", at, error) || !Text(root, "viewers", step.viewers, error) ||
      !Text(root, "live_status", step.live_status, error) ||
      !Text(root, "frame_loss", step.frame_loss, error) || !Flag(root, "live_info", step.live_info, error) ||
      !Flag(root, "take_chat", step.take_chat, error) || !Flag(root, "take_gift", step.take_gift, error) ||
      !Integer(root, "readiness", step.readiness, error) || !Integer(root, "post", message, error) ||
      !Integer(root, "wparam", wparam, error) || !Integer(root, "lparam", lparam, error) ||
      !Flag(root, "send", send, error) || !Flag(root, "quit", quit, error)) {
    return false;
  }
  if (at && *at < 0) {
    error = "at_ms must not be negative";
    return false;
  }
  // "post" must fit the 32-bit message number and cannot be 0: 3030 is kept, while 0 and
  // 4294967296 are refused.
  if (message && (*message <= 0 || *message > 0xFFFFFFFF)) {
    error = "post must be a message number";
    return false;
  }
  // Missing numbers default to 0 and missing flags to false; "post" stays unset when absent, so no
  // message is delivered.
  step.at_ms = at.value_or(0);
  if (message) step.message = static_cast<uint32_t>(*message);
  step.wparam = wparam.value_or(0);
  step.lparam = lparam.value_or(0);
  step.send = send.value_or(false);
  step.quit = quit.value_or(false);
  return true;
}

bool ParseScript(const std::string& text, std::vector<Step>& steps, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  steps.clear();
  while (std::getline(in, line)) {
    ++number;
    // A line is skipped when it is blank or when its first character after any spaces, tabs or CR
    // is "#", so an indented "  # note" is skipped too.
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    Step step;
    std::string why;
    if (!ParseStep(line, step, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    steps.push_back(std::move(step));
  }
  return true;
}

}  // namespace qr::bsim
