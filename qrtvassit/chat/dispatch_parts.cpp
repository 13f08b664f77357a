/*
 * Builds pieces that the dispatcher's handlers share: the sender's run of tags, the role element,
 * and the level-up texts read from the message member's "upgrade" object.
 */
#include "qrtvassit/chat/dispatch_parts.h"

#include "qrtvassit/chat/body_fields.h"
#include "qrtvassit/chat/chat_line.h"

namespace qr::chat {

std::u16string UsualTagsRun(const SenderTags& tags) {
  std::u16string run = tags.guard + tags.noble;
  // The fans tag joins the run only when has_fans is set; the other four tags are always appended,
  // even when empty.
  if (tags.has_fans) run += tags.fans;
  run += tags.level;
  run += tags.badge;
  return run;
}

Markup WrappedRole(const LineStyle& style, const SenderTags& tags) {
  // An empty role gives an empty Markup instead of an element with no text.
  return tags.role.empty() ? Markup() : Font1(style.font_size, kTagColour, tags.role);
}

std::u16string FansLevelUpText(std::u16string_view name, const Json::Value& member) {
  return u"恭喜" + std::u16string(name) + u"升级到" +
         PathWide(member, {"upgrade", "fans", "info", "name"}, kShortFieldUnits) +
         PathWide(member, {"upgrade", "fans", "info", "level"}, kShortFieldUnits) + u"级";
}

std::u16string PlatformLevelUpText(std::u16string_view name, const Json::Value& member) {
  return u"恭喜" + std::u16string(name) + u"升级到Lv" +
         PathWide(member, {"upgrade", "platform", "level"}, kShortFieldUnits);
}

bool HasUpgrade(const Json::Value& member, std::string_view kind) {
  // A member without an "upgrade" object gives false before `kind` is looked at.
  const Json::Value* upgrade = FindMember(member, "upgrade");
  return upgrade != nullptr && HasMember(*upgrade, kind);
}

}  // namespace qr::chat
