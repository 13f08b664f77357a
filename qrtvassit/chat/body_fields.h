// Reading the fields of a message body. Every field is read as text: a string as it
// is up to its first NUL, a number as its decimal text, true/false as "true"/"false",
// null or a missing member as "". An object or array reads as "" as well, so no body
// can make a conversion throw.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qr::chat {

// Texts taken from a body keep at most this many UTF-16 units (the level-up and
// noble fields at most kShortFieldUnits); longer ones are cut on a character boundary.
inline constexpr size_t kFieldUnits = 259;
inline constexpr size_t kShortFieldUnits = 255;

// The member `key` of `object`; nullptr when `object` is no object or lacks it.
const Json::Value* FindMember(const Json::Value& object, std::string_view key);
// Follows a path of member names from `object`.
const Json::Value* FindPath(const Json::Value& object, std::initializer_list<std::string_view> path);

bool HasMember(const Json::Value& object, std::string_view key);

// The text of a value by the rules above; nullptr reads as "".
std::string ValueText(const Json::Value* value);

std::string PathText(const Json::Value& object, std::initializer_list<std::string_view> path);

// The same, converted to UTF-16 and cut to `max_units`.
std::u16string PathWide(const Json::Value& object, std::initializer_list<std::string_view> path,
                        size_t max_units = kFieldUnits);
std::u16string ToFieldWide(std::string_view utf8, size_t max_units = kFieldUnits);

}  // namespace qr::chat
