// Who sent a message, and the bracketed decorations shown with the name.
#pragma once

#include <json/value.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qr::chat {

// Every tag is plain text (not escaped), empty when it does not apply.
struct SenderTags {
  std::u16string name;
  std::string uid_text;  // "user"."uid" as received
  std::u16string role;   // [自己] [房管] [房主] [超管]
  std::u16string level;
  std::u16string fans;
  bool has_fans = false;  // the fans level is above 0
  std::u16string badge;
  std::u16string guard;
  std::u16string noble;
};

extern const std::array<std::string_view, 17> SuperAdminIds;

bool IsSuperAdmin(std::string_view uid_text);

// Noble rank names by level; index 0 has no rank.
extern const std::array<std::u16string_view, 8> NobleNames;

// NobleNames[level] for 1..7; empty for any other level.
std::u16string_view NobleName(int32_t level);

inline constexpr std::u16string_view kRoleSelf = u"[自己]";
inline constexpr std::u16string_view kRoleManager = u"[房管]";
inline constexpr std::u16string_view kRoleOwner = u"[房主]";
inline constexpr std::u16string_view kRoleSuperAdmin = u"[超管]";

// Computes the tags from the kind's member object ("speak", "gift", ...). `code` selects
// the per-kind steps: the owner check for chat and welcome, the super-administrator role
// for beans, gifts and welcome. `own_uid` is the signed-in user's id.
SenderTags ComputeSenderTags(const Json::Value& member, int32_t code, int32_t own_uid);

}  // namespace qr::chat
