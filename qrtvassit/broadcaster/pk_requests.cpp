/*
 * Builds the signed GET requests that refuse invitations, answer and close PKs, and fetch
 * co-streaming info, and reads their JSON answers. Each request adds its parameters in a fixed
 * order and the current API time, then signs with the platform salt last. GetAnswer joins the
 * transfer and the parse. ClosePhase serves both close calls, which ignore the body. The
 * streamer's uid is read from the settings file at each call.
 */
#include "qrtvassit/broadcaster/pk_requests.h"

#include "common/net/api_answer.h"
#include "common/net/api_url.h"
#include "common/win/profile.h"
#include "qrtvassit/shell/settings_store.h"

namespace qr::broadcaster {
namespace {

bool GetAnswer(const net::ApiUrl& url, Json::Value& root, const net::HttpOptions& http = {}) {
  std::string body;
  // False when the transfer fails or the body does not parse; `root` means something only on true.
  return net::HttpGetText(url.Wide(), body, http) && net::ParseApiAnswer(body, root);
}

bool ClosePhase(const char* path, const std::string& order_id, const std::string& opponent_room, int32_t uid,
                const net::PlatformSettings& platform) {
  net::ApiUrl url(net::HttpBase(platform.api_host), path);
  url.Add("orderid=", order_id)
      .Add("&sub_cid=", opponent_room)
      .Add("&uid=", uid)
      .Add("&time=", net::ApiTime())
      .Sign(platform.signing_salt);
  std::string ignored;
  // Only whether the transfer succeeded counts; the body is thrown away.
  return net::HttpGetText(url.Wide(), ignored);
}

}  // namespace

std::string SettingsUid(int32_t fallback) {
  // Read afresh on every call, so a change to the settings file shows in the next request.
  return std::to_string(win::ReadProfileSignedInt(qrba::SettingsFile(), qrba::kSettingsSection,
                                                  qrba::key::kUid, fallback));
}

std::optional<int64_t> RefuseInvitation(const std::string& main_cid, const std::string& main_uid,
                                        const std::string& verify_key, const net::PlatformSettings& platform) {
  net::ApiUrl url(net::HttpBase(platform.api_host), "/connectmic/respondCon?");
  url.Add("main_cid=", main_cid)
      .Add("&main_uid=", main_uid)
      .Add("&response=", "-1")
      .Add("&time=", net::ApiTime())
      .Add("&uid=", SettingsUid(0))
      .Add("&verify_key=", verify_key)
      .Sign(platform.signing_salt);
  Json::Value root;
  if (!GetAnswer(url, root)) return std::nullopt;
  // An answer that parses always gives a value, even without a usable status, so no value means
  // only that no answer came or it did not parse.
  return net::AnswerInteger(net::AnswerMember(root, "status"));
}

std::string RespondPK(const std::string& answer, const std::string& inviter_uid, const std::string& pk_order,
                      const net::PlatformSettings& platform, const net::HttpOptions& http) {
  net::ApiUrl url(net::HttpBase(platform.api_host), "/anchorPK/respondPK?");
  url.Add("main_uid=", inviter_uid)
      .Add("&orderid=", pk_order)
      .Add("&uid=", SettingsUid(702))
      .Add("&response=", answer)
      .Add("&time=", net::ApiTime())
      .Sign(platform.signing_salt);
  Json::Value root;
  // Empty both when no answer came and when "message" is missing or is not a string, so callers
  // cannot tell these cases apart.
  if (!GetAnswer(url, root, http)) return {};
  const Json::Value& message = net::AnswerMember(root, "message");
  return message.isString() ? net::AnswerText(message) : std::string();
}

bool ClosePK(const std::string& order_id, const std::string& opponent_room, int32_t uid,
             const net::PlatformSettings& platform) {
  return ClosePhase("/anchorPK/closePK?", order_id, opponent_room, uid, platform);
}

bool ClosePunishTime(const std::string& order_id, const std::string& opponent_room, int32_t uid,
                     const net::PlatformSettings& platform) {
  return ClosePhase("/anchorPK/closePunishTime?", order_id, opponent_room, uid, platform);
}

std::optional<Json::Value> FetchConmicInfo(int32_t cid, const net::PlatformSettings& platform) {
  net::ApiUrl url(net::HttpBase(platform.api_host), "/channels/getConmicInfo?");
  url.Add("&time=", net::ApiTime()).Add("&cid=", cid).Sign(platform.signing_salt);
  Json::Value root;
  // An answer that is not an object, or has any status but 1, gives no value.
  if (!GetAnswer(url, root) || !root.isObject()) return std::nullopt;
  if (net::AnswerInteger(net::AnswerMember(root, "status")) != 1) return std::nullopt;
  return root;
}

}  // namespace qr::broadcaster
