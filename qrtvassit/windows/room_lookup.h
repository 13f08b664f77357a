// The login's room-number query: unsigned GET "/channels/getCidbyRoomNumber?room_number="
// to the platform API host, answered with {"status": "1" or 1, "data": "<cid>"}. No Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qrba {

// The request URL for the typed text (percent-encoded; digits pass as they are).
std::u16string RoomLookupUrl(std::string_view api_host, std::string_view room_number);

// The channel id of an answer with status "1" (text or number): the leading digits of
// "data" (0 when there are none). std::nullopt for a failed query: empty or unparsable
// answer, another status, or a "status" or "data" that is an array or an object.
std::optional<int32_t> ParseRoomLookupAnswer(std::string_view body);

// Runs the query and parses the answer; blocks for at most a few seconds.
std::optional<int32_t> LookUpRoomNumber(std::string_view room_number);

}  // namespace qrba
