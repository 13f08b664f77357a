/*
 * Derives a sender's role and bracketed tags from a message's member object, reading "user",
 * "extend", "fans" and "badge" through the body-field helpers. ComputeSenderTags fills one
 * SenderTags, cutting each bracketed tag like a formatted field, and settles the role by letting
 * later checks overwrite earlier ones.
 */
#include "qrtvassit/chat/sender_tags.h"

#include <algorithm>

#include "common/win/decimal.h"
#include "common/win/text.h"
#include "qrtvassit/chat/body_fields.h"
#include "qrtvassit/chat/message_codes.h"

namespace qr::chat {

// Matched as exact text against "user"."uid" as received, so a uid with extra spaces or leading
// zeros does not match.
const std::array<std::string_view, 17> SuperAdminIds = {
    "1870709",  "1870755",  "1870824",  "1870769",  "1870856",  "1870889",
    "1870906",  "15188171", "15188174", "15188178", "15188186", "15188196",
    "15188206", "15188211", "15188222", "15188229", "15188166",
};

bool IsSuperAdmin(std::string_view uid_text) {
  return std::find(SuperAdminIds.begin(), SuperAdminIds.end(), uid_text) != SuperAdminIds.end();
}

const std::array<std::u16string_view, 8> NobleNames = {
    u"", u"侠客", u"骑士", u"子爵", u"伯爵", u"公爵", u"国王", u"皇帝"};

std::u16string_view NobleName(int32_t level) {
  // Index 0 holds no name and levels outside 1..7 are refused before indexing, so level 0 or 8
  // returns an empty view.
  if (level < 1 || level >= static_cast<int32_t>(NobleNames.size())) return {};
  return NobleNames[static_cast<size_t>(level)];
}

namespace {

// "[" + parts + "]", cut like every formatted field.
std::u16string Bracketed(std::initializer_list<std::u16string_view> parts) {
  std::u16string tag = u"[";
  for (auto part : parts) tag += part;
  tag += u"]";
  // The cut applies to the whole tag, so a tag longer than kFieldUnits can lose its closing
  // bracket.
  return tag.size() > kFieldUnits ? win::CutUtf16(tag, kFieldUnits) : tag;
}

bool ChecksRoomOwner(int32_t code) { return code == kCodeSpeak || IsJoinCode(code); }

bool GetsSuperAdminRole(int32_t code) {
  return code == kCodeBeans || code == kCodeGift || code == kCodeOwnRoomGift || IsJoinCode(code);
}

}  // namespace

SenderTags ComputeSenderTags(const Json::Value& member, int32_t code, int32_t own_uid) {
  SenderTags tags;
  const Json::Value* user = FindMember(member, "user");
  const Json::Value* extend = FindMember(member, "extend");
  // An absent "user" or "extend" is read as this null value, so the lookups below need no null
  // checks.
  static const Json::Value kNone;
  const Json::Value& user_object = user ? *user : kNone;
  const Json::Value& extend_object = extend ? *extend : kNone;

  if (const Json::Value* uid = FindMember(user_object, "uid")) {
    tags.uid_text = ValueText(uid);
    // The role is settled by overwriting: self first, then manager, owner (chat and join codes
    // only), and super administrator last (beans, gift and join codes only). A later match wins,
    // so a super administrator who is also the signed-in user ends as super administrator.
    if (win::ParseDecimal32(tags.uid_text) == own_uid) tags.role = kRoleSelf;
  }
  if (const Json::Value* level = FindMember(user_object, "level")) {
    const std::string text = ValueText(level);
    if (win::ParseDecimal32(text) != 0) tags.level = Bracketed({u"Lv", ToFieldWide(text), u"级"});
  }
  const Json::Value* fans = FindMember(member, "fans");
  if (fans != nullptr && fans->isObject() && HasMember(*fans, "name") && HasMember(*fans, "level")) {
    const std::string level = PathText(*fans, {"level"});
    tags.fans = Bracketed({PathWide(*fans, {"name"}), ToFieldWide(level), u"级"});
    // The fans tag is built whatever its level, but has_fans holds only for a level above 0, and
    // the tag lists read has_fans.
    tags.has_fans = win::ParseDecimal32(level) > 0;
  }
  const Json::Value* badge = FindMember(member, "badge");
  // Only the first badge is used, and only when it is an object.
  if (badge != nullptr && badge->isArray() && !badge->empty() && (*badge)[0u].isObject()) {
    tags.badge = Bracketed({PathWide((*badge)[0u], {"name"})});
  }
  if (const Json::Value* guard = FindMember(extend_object, "is_guard")) {
    const std::string text = ValueText(guard);
    if (text == "1") tags.guard = u"[守护骑士]";
    if (text == "2") tags.guard = u"[守护王子]";
  }
  if (ValueText(FindMember(extend_object, "is_fg")) == "1") tags.role = kRoleManager;
  if (ChecksRoomOwner(code) && ValueText(FindMember(extend_object, "is_zb")) == "1") {
    tags.role = kRoleOwner;
  }
  if (HasMember(extend_object, "noble_info")) {
    const std::string level = PathText(extend_object, {"noble_info", "level"});
    // A level without a rank name (0, 8, text) shows no noble tag at all.
    const std::u16string_view rank = level.empty() ? u"" : NobleName(win::ParseDecimal32(level));
    if (!rank.empty()) tags.noble = Bracketed({rank});
  }
  if (const Json::Value* name = FindMember(user_object, "name")) {
    tags.name = ToFieldWide(ValueText(name));
  }
  if (GetsSuperAdminRole(code) && IsSuperAdmin(tags.uid_text)) tags.role = kRoleSuperAdmin;
  return tags;
}

}  // namespace qr::chat
