/*
 * Parses API answer bodies with jsoncpp and reads members without throwing. Parse failures and
 * jsoncpp exceptions become false. The accessors coerce any member type to an integer or to text,
 * falling back to 0 or empty. AnswerMember returns a shared static null for absent members, so
 * lookups can be chained.
 */
#include "common/net/api_answer.h"

#include <cmath>
#include <limits>

#include "common/win/decimal.h"

namespace qr::net {

bool ParseApiAnswer(std::string_view body, Json::Value& root) {
  if (body.empty()) return false;
  try {
    Json::Reader reader;  // default features: comments allowed, any value as root
    // The final false drops comments instead of attaching them to values.
    return reader.parse(body.data(), body.data() + body.size(), root, false);
  } catch (const std::exception&) {
    // jsoncpp throws when nesting exceeds its stack limit.
    return false;
  }
}

int64_t AnswerInteger(const Json::Value& value) {
  switch (value.type()) {
    case Json::intValue:
      return value.asInt64();
    case Json::uintValue:
      // A uint above INT64_MAX saturates rather than wrapping negative: 2^63 gives INT64_MAX.
      return value.isInt64() ? value.asInt64() : std::numeric_limits<int64_t>::max();
    case Json::realValue: {
      const double d = value.asDouble();
      if (std::isnan(d)) return 0;
      // 9.2e18 lies just under 2^63 (about 9.22e18), so every double passing these tests converts
      // without overflow; 1.5 gives 1, -1.5 gives -1.
      if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
      if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(d);
    }
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      // begin stays null when jsoncpp returns no string storage, hence the check; the pointer pair
      // keeps any embedded zero bytes.
      value.getString(&begin, &end);
      return begin ? win::ParseDecimal64(std::string_view(begin, static_cast<size_t>(end - begin))) : 0;
    }
    case Json::booleanValue:
      return value.asBool() ? 1 : 0;
    default:
      return 0;
  }
}

std::string AnswerText(const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      value.getString(&begin, &end);
      return begin ? std::string(begin, end) : std::string();
    }
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
      return value.asString();
    default:
      return {};
  }
}

const Json::Value& AnswerMember(const Json::Value& parent, const char* name) {
  // A function-local static keeps the returned reference valid after return.
  static const Json::Value kNull;
  if (!parent.isObject()) return kNull;
  const Json::Value* member = parent.find(name, name + std::char_traits<char>::length(name));
  return member ? *member : kNull;
}

}  // namespace qr::net
