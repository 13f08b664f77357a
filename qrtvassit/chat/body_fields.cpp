#include "qrtvassit/chat/body_fields.h"

#include <algorithm>

#include "common/win/text.h"

namespace qr::chat {

const Json::Value* FindMember(const Json::Value& object, std::string_view key) {
  // find() asserts (throws) on anything but an object or null, so test the type first.
  if (!object.isObject()) return nullptr;
  return object.find(key.data(), key.data() + key.size());
}

const Json::Value* FindPath(const Json::Value& object,
                            std::initializer_list<std::string_view> path) {
  const Json::Value* value = &object;
  for (std::string_view key : path) {
    value = FindMember(*value, key);
    if (value == nullptr) return nullptr;
  }
  return value;
}

bool HasMember(const Json::Value& object, std::string_view key) {
  return FindMember(object, key) != nullptr;
}

std::string ValueText(const Json::Value* value) {
  if (value == nullptr) return {};
  switch (value->type()) {
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      if (!value->getString(&begin, &end) || begin == nullptr) return {};
      // A text ends at its first NUL ("\u0000"), as every C text does: past it nothing
      // can be shown, and a NUL inside a line would make the whole line unreadable.
      return std::string(begin, std::find(begin, end, '\0'));
    }
    case Json::intValue:
      return std::to_string(value->asLargestInt());
    case Json::uintValue:
      return std::to_string(value->asLargestUInt());
    case Json::realValue:
    case Json::booleanValue:
      return value->asString();
    case Json::nullValue:
    case Json::arrayValue:
    case Json::objectValue:
      break;
  }
  return {};
}

std::string PathText(const Json::Value& object, std::initializer_list<std::string_view> path) {
  return ValueText(FindPath(object, path));
}

std::u16string ToFieldWide(std::string_view utf8, size_t max_units) {
  std::u16string wide = win::Utf8ToUtf16(utf8);
  if (wide.size() > max_units) wide = win::CutUtf16(wide, max_units);
  return wide;
}

std::u16string PathWide(const Json::Value& object, std::initializer_list<std::string_view> path,
                        size_t max_units) {
  return ToFieldWide(PathText(object, path), max_units);
}

}  // namespace qr::chat
