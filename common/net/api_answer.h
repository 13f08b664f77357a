// Reading web API answers: UTF-8 JSON with the envelope "status", "data", "code",
// "message". Nothing here throws, whatever the server sends.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qr::net {

// False for an empty body or one that does not parse (jsoncpp Reader, comments allowed);
// nesting too deep to parse counts as not parsing.
bool ParseApiAnswer(std::string_view body, Json::Value& root);

// The integer value of a member: an integral number as it is (saturated to 64 bits), a
// fractional number truncated, a text by its leading decimal number, true as 1; 0 for
// anything else.
int64_t AnswerInteger(const Json::Value& value);

// The text of a member: a string as it is, a number or boolean as its decimal text, empty
// for null, arrays and objects.
std::string AnswerText(const Json::Value& value);

// The member of an object, or null when `parent` is no object or lacks it.
const Json::Value& AnswerMember(const Json::Value& parent, const char* name);

}  // namespace qr::net
