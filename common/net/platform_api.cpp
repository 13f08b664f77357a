/*
 * Builds the platform's API requests, runs them through the blocking text calls of http.h and
 * reads the JSON answers through the api_answer helpers. Each request starts from a configured
 * host and adds its query fields through ApiUrl. The room-detail and chat calls sign them with the
 * salt. All but the room-number query use WorkerHttpOptions. Failures come back as false, empty
 * text or no value rather than as errors.
 */
#include "common/net/platform_api.h"

#include "common/net/api_answer.h"
#include "common/net/api_url.h"
#include "common/net/http.h"
#include "common/net/md5.h"
#include "common/net/percent_encoding.h"
#include "common/win/decimal.h"
#include "common/win/text.h"

namespace qr::net {
namespace {

constexpr size_t kOwnerNameUnits = 255;

}  // namespace

bool FetchChannelDetail(RoomInfo& room, const PlatformSettings& platform) {
  ApiUrl url(HttpBase(platform.api_host), "/channels/channelDetail?");
  url.Add("cid=", room.cid()).Add("&time=", ApiTime()).Sign(platform.signing_salt);

  std::string body;
  Json::Value root;
  if (!HttpGetText(url.Wide(), body, WorkerHttpOptions()) || !ParseApiAnswer(body, root)) {
    return false;
  }
  const Json::Value& status = AnswerMember(root, "status");
  // A missing status fails, and any other value must read as the integer 1.
  if (status.isNull() || AnswerInteger(status) != 1) return false;
  const Json::Value& name = AnswerMember(AnswerMember(root, "data"), "username");
  if (!name.isString()) return false;
  // The UTF-8 name is widened before the cut, so the 255 limit counts UTF-16 units, not bytes.
  room.set_owner_name(win::CutUtf16(win::Utf8ToUtf16(AnswerText(name)), kOwnerNameUnits));
  return true;
}

std::string FetchPushConfig(const PlatformSettings& platform) {
  const std::string url = HttpBase(platform.web_host) + "/ajax/goimConf";
  std::string body;
  Json::Value root;
  if (!HttpGetText(win::AnsiToUtf16(url), body, WorkerHttpOptions()) || !ParseApiAnswer(body, root)) {
    return {};
  }
  return AnswerText(AnswerMember(root, "host"));
}

bool SendChatMessage(std::string_view text, const RoomInfo& room, const PlatformSettings& platform) {
  const size_t zero = text.find('\0');
  // Only the text before the first zero byte is sent: "hi\0x" posts "hi".
  if (zero != std::string_view::npos) text = text.substr(0, zero);

  // One snapshot keeps uid and cid from the same moment, even if the push worker rewrites the
  // record in between.
  const RoomInfo::Snapshot joined = room.snapshot();
  // One time text for "time", for mp_openid and for the token.
  const std::string time = ApiTime();
  const std::string uid = std::to_string(joined.uid);
  const std::string openid = Md5Hex(uid + platform.signing_salt + time);

  ApiUrl url(HttpBase(platform.api_host), "/chatnew/msg?");
  url.Add("&uid=", uid)
      .Add("&time=", time)
      .Add("&refer=", "tiklo")
      .Add("&msg_type=", "msg")
      .Add("&msg_send_type=", "msg")
      .Add("&msg_level=", "channel")
      .Add("&mp_openid=", openid)
      .Add("&cur_group=", "1")
      .Add("&cid=", joined.cid)
      .Sign(platform.signing_salt);

  // PercentEncode keeps the text a single form value: "a&b=c" goes out as data=a%26b%3Dc.
  const std::string form = "data=" + PercentEncode(text);
  std::string answer;
  long status = 0;
  if (!HttpPostForm(url.Wide(), form, answer, status, WorkerHttpOptions())) return false;
  // An error page (a server fault, an overloaded gateway) is a failed send the caller
  // retries, never an unreadable verdict that counts as accepted.
  if (status < 200 || status > 299) return false;
  Json::Value root;
  if (!ParseApiAnswer(answer, root)) return true;  // no verdict
  if (!root.isObject()) return false;
  const Json::Value& code = AnswerMember(root, "code");
  // An integer as it is, a text by its leading number; other types count as 0.
  const int64_t value = code.isIntegral() || code.isString() ? AnswerInteger(code) : 0;
  return value == 200;
}

std::optional<int32_t> GetCidByRoomNumber(std::string_view room_number, const PlatformSettings& platform,
                                          const HttpOptions& http) {
  ApiUrl url(HttpBase(platform.api_host), "/channels/getCidbyRoomNumber?");
  // Unsigned: only the room number, as typed, is added, with no time field.
  url.Add("room_number=", room_number);

  std::string body;
  Json::Value root;
  if (!HttpGetText(url.Wide(), body, http) || !ParseApiAnswer(body, root)) return std::nullopt;
  if (AnswerText(AnswerMember(root, "status")) != "1") return std::nullopt;
  const Json::Value& data = AnswerMember(root, "data");
  if (data.isArray() || data.isObject()) return std::nullopt;
  return win::ParseDecimal32(AnswerText(data));
}

}  // namespace qr::net
