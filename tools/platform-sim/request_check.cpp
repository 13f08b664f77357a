/*
 * Checks signed platform requests the way the platform would. IsSignedEndpoint names the paths
 * that need a signature, and CheckSignature tests them in a fixed order: presence of token and
 * time, freshness of the time, the token over the query with the salt, and the mp_openid for
 * send-chat. It returns the first failure. VerdictText turns a verdict into journal text.
 */
#include "tools/platform-sim/request_check.h"

#include <charconv>

#include "common/net/md5.h"

namespace qr::sim {
namespace {

const std::string* FindParam(const std::vector<net::ApiParam>& query, const char* key) {
  for (const net::ApiParam& p : query) {
    // The first parameter with the key wins when it repeats.
    if (p.first == key) return &p.second;
  }
  return nullptr;
}

}  // namespace

bool IsSignedEndpoint(const std::string& path) {
  return path == "/channels/channelDetail" || path == "/chatnew/msg" ||
         path == "/connectmic/respondCon" || path == "/anchorPK/respondPK" ||
         path == "/anchorPK/closePK" || path == "/anchorPK/closePunishTime" ||
         path == "/channels/getConmicInfo";
}

SignatureVerdict CheckSignature(const std::string& path, const std::vector<net::ApiParam>& query,
                                const std::string& salt, int64_t now_seconds) {
  const std::string* token = FindParam(query, "token");
  const std::string* time = FindParam(query, "time");
  if (!token || !time) return SignatureVerdict::kMissing;
  int64_t seconds = 0;
  // The whole time value must be a decimal integer. The window is inclusive, so with now at 1000
  // any time from 700 to 1300 passes.
  const auto [end, ec] = std::from_chars(time->data(), time->data() + time->size(), seconds);
  if (ec != std::errc() || end != time->data() + time->size() ||
      seconds < now_seconds - kTimeToleranceSeconds || seconds > now_seconds + kTimeToleranceSeconds) {
    return SignatureVerdict::kStaleTime;
  }
  // The token must equal net::MakeApiToken over the received query and the salt, compared exactly.
  if (net::MakeApiToken(query, salt) != *token) return SignatureVerdict::kBadToken;
  if (path == "/chatnew/msg") {
    const std::string* uid = FindParam(query, "uid");
    const std::string* openid = FindParam(query, "mp_openid");
    // The openid must be the MD5 hex of uid, salt and the time string as received, concatenated in
    // that order.
    if (!uid || !openid || net::Md5Hex(*uid + salt + *time) != *openid) return SignatureVerdict::kBadOpenId;
  }
  return SignatureVerdict::kOk;
}

const char* VerdictText(SignatureVerdict verdict) {
  switch (verdict) {
    case SignatureVerdict::kOk: return "ok";
    case SignatureVerdict::kMissing: return "missing time or token";
    case SignatureVerdict::kStaleTime: return "bad time";
    case SignatureVerdict::kBadToken: return "bad token";
    case SignatureVerdict::kBadOpenId: return "bad mp_openid";
  }
  // Reached only for a value outside the enum's named verdicts.
  return "?";
}

}  // namespace qr::sim
