/*
 * Turns typed room-number text into a channel id. LookUpRoomNumber builds the URL with
 * RoomLookupUrl, fetches the body with a shortened stall limit and hands it to
 * ParseRoomLookupAnswer. A transport failure or a rejected answer gives std::nullopt; an accepted
 * answer always gives a number, which can be 0.
 */
#include "qrtvassit/windows/room_lookup.h"

#include <json/json.h>

#include <chrono>
#include <memory>

#include "common/net/http.h"
#include "common/net/percent_encoding.h"
#include "common/net/platform_settings.h"
#include "common/win/decimal.h"
#include "common/win/text.h"

namespace qrba {
namespace {

// The query runs on the GUI thread: a platform that stops answering must not freeze
// the window for the transport's usual 30 seconds.
constexpr std::chrono::milliseconds kLookupStallLimit{5000};

// A member read as text: a number becomes its decimal text, null empty text; arrays and
// objects have no text.
std::optional<std::string> MemberText(const Json::Value& root, const char* name) {
  // On a const value a missing member reads as null, so an absent "status" or "data" becomes empty
  // text.
  const Json::Value& v = root[name];
  if (v.isArray() || v.isObject()) return std::nullopt;
  if (v.isNull()) return std::string();
  if (v.isBool()) return std::string(v.asBool() ? "true" : "false");
  if (v.isInt64()) return std::to_string(v.asInt64());
  if (v.isUInt64()) return std::to_string(v.asUInt64());
  // A double is truncated, so 12.9 becomes "12".
  if (v.isDouble()) return std::to_string(static_cast<long long>(v.asDouble()));
  return v.asString();
}

int32_t LeadingDigits(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  // Only a leading run of ASCII digits counts: "123abc" gives 123, while "abc" or "-5" give 0.
  return end == 0 ? 0 : win::ParseDecimal32(text.substr(0, end));
}

}  // namespace

std::u16string RoomLookupUrl(std::string_view api_host, std::string_view room_number) {
  std::string url = "http://";
  url.append(api_host);
  url += "/channels/getCidbyRoomNumber?room_number=";
  url += net::PercentEncode(room_number);
  return win::Utf8ToUtf16(url);
}

std::optional<int32_t> ParseRoomLookupAnswer(std::string_view body) {
  if (body.empty()) return std::nullopt;
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!root.isObject()) return std::nullopt;
  const std::optional<std::string> status = MemberText(root, "status");
  // A numeric 1 passes as its text "1", but "01" or " 1" do not.
  if (!status || *status != "1") return std::nullopt;
  const std::optional<std::string> data = MemberText(root, "data");
  if (!data) return std::nullopt;
  // Example: "data": "40321" and "data": 40321 both give 40321, and a null "data" becomes empty
  // text and so 0.
  return LeadingDigits(*data);
}

std::optional<int32_t> LookUpRoomNumber(std::string_view room_number) {
  const net::PlatformSettings platform = net::LoadPlatformSettings();
  std::string body;
  net::HttpOptions options;
  options.receive_stall_limit = kLookupStallLimit;
  if (!net::HttpGetText(RoomLookupUrl(platform.api_host, room_number), body, options)) return std::nullopt;
  return ParseRoomLookupAnswer(body);
}

}  // namespace qrba
