// JSON in tests: texts that must be JSON, compact writing, and JSON-lines files such as
// platform-sim's journal. One reader configuration for every test (jsoncpp's defaults,
// comments allowed), so tests never disagree about what parses.
#pragma once

#include <json/json.h>

#include <string>
#include <string_view>
#include <vector>

namespace qrtest {

// The value of a text the test wrote as JSON; a text that does not parse fails the
// calling test (naming the text) and yields null.
Json::Value ParseJson(std::string_view text);

// One line, no indentation, UTF-8 kept as it is.
std::string CompactJson(const Json::Value& value);

// Every line of a file, parsed; a line that does not parse becomes null (so line numbers
// stay aligned). No file: no lines.
std::vector<Json::Value> ReadJsonLines(const std::string& path);

}  // namespace qrtest
