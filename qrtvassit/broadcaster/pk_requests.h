// The signed web API requests of the co-streaming list and the PK features. Each blocks
// for its transfer; RespondPK runs on the window thread (short stall limit), the others
// on workers of their own. Nothing is logged or shown here.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/net/http.h"
#include "common/net/platform_settings.h"

namespace qr::broadcaster {

// The streamer's user id as the settings hold it ("uid" of "QrbaCfg"), read at the
// moment of a request; `fallback` when the key is absent.
std::string SettingsUid(int32_t fallback);

// "/connectmic/respondCon?" with response -1. The answer's "status" (0 when absent or
// null); no value when no answer came or it is no JSON.
std::optional<int64_t> RefuseInvitation(const std::string& main_cid, const std::string& main_uid,
                                        const std::string& verify_key,
                                        const net::PlatformSettings& platform = net::LoadPlatformSettings());

// "/anchorPK/respondPK?" with `answer` "1" (agree) or "-1" (refuse): the answer's
// "message" (UTF-8), empty when there is none.
std::string RespondPK(const std::string& answer, const std::string& inviter_uid, const std::string& pk_order,
                      const net::PlatformSettings& platform = net::LoadPlatformSettings(),
                      const net::HttpOptions& http = net::kUiThreadHttpOptions);

// "/anchorPK/closePK?" and "/anchorPK/closePunishTime?"; the answers are not read. True
// when an answer came.
bool ClosePK(const std::string& order_id, const std::string& opponent_room, int32_t uid,
             const net::PlatformSettings& platform = net::LoadPlatformSettings());
bool ClosePunishTime(const std::string& order_id, const std::string& opponent_room, int32_t uid,
                     const net::PlatformSettings& platform = net::LoadPlatformSettings());

// "/channels/getConmicInfo?": the answer when it is a JSON object with "status" 1.
std::optional<Json::Value> FetchConmicInfo(int32_t cid,
                                           const net::PlatformSettings& platform = net::LoadPlatformSettings());

}  // namespace qr::broadcaster
