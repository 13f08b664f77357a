// Pieces several dispatcher procedures share.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

#include "qrtvassit/chat/markup.h"
#include "qrtvassit/chat/sender_tags.h"

namespace qr::chat {

// guard + noble + fans (only with has-fans) + level + badge.
std::u16string UsualTagsRun(const SenderTags& tags);

// The role tag in one "#ff9900" element, or nothing when there is none.
Markup WrappedRole(const LineStyle& style, const SenderTags& tags);

// "恭喜<name>升级到<fan club><level>级" from "upgrade"."fans"."info".
std::u16string FansLevelUpText(std::u16string_view name, const Json::Value& member);
// "恭喜<name>升级到Lv<level>" from "upgrade"."platform"."level".
std::u16string PlatformLevelUpText(std::u16string_view name, const Json::Value& member);
// Whether "upgrade" has the member `kind` ("fans", "platform").
bool HasUpgrade(const Json::Value& member, std::string_view kind);

}  // namespace qr::chat
