// The web API requests shared by the push channel, the chat features and the login
// window. All block: the first three run on worker threads; the room-number query runs on
// the user-interface thread and therefore gives up sooner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/net/http.h"
#include "common/net/platform_settings.h"
#include "common/net/room_info.h"

namespace qr::net {

// Room details (signed GET "/channels/channelDetail?cid=&time=&token=" to the API host).
// On an answer with status 1 and a string "data"."username", stores that name, cut to 255
// UTF-16 units, as the room's owner name and returns true; any other outcome leaves the
// record unchanged.
bool FetchChannelDetail(RoomInfo& room, const PlatformSettings& platform = LoadPlatformSettings());

// Push configuration (unsigned GET "/ajax/goimConf" to the web host): the websocket URI
// from "host", empty when none was obtained.
std::string FetchPushConfig(const PlatformSettings& platform = LoadPlatformSettings());

// Sends a chat line (UTF-8, up to its first zero byte) into the room as the room's user:
// signed POST "/chatnew/msg?" with the form "data=<text>". True when the platform
// accepted it (code 200) or gave no readable verdict with a 2xx status; false when nothing
// was sent, the status is not 2xx (an error page is a failed send), the answer is no JSON
// object, or its code is not 200.
bool SendChatMessage(std::string_view text, const RoomInfo& room = ProcessRoomInfo(),
                     const PlatformSettings& platform = LoadPlatformSettings());

// The login window's room-number query: unsigned GET
// "/channels/getCidbyRoomNumber?room_number=<text>" to the API host, the text as typed.
// No value when there is no verdict (no answer, no JSON, "status" not exactly "1" as
// text, or "data" an array or object): the window then stays as it is. Otherwise the
// room's channel id, the leading number of "data" as text; 0 means the platform knows no
// such room. Called on the user-interface thread, so by default with the short stall limit.
std::optional<int32_t> GetCidByRoomNumber(std::string_view room_number,
                                          const PlatformSettings& platform = LoadPlatformSettings(),
                                          const HttpOptions& http = kUiThreadHttpOptions);

}  // namespace qr::net
