/*
 * Handles join, guard, system and noble bodies, each producing a welcome or notice line plus any
 * level-up notice. Texts are built before the dispatcher lock. Under the lock the line observer is
 * notified first and the line appended after, so the overlay and the chat view get the lines in
 * the same order. Unlike the gift handlers, these feed no broadcaster queue, ledger or gift pane.
 */
#include <mutex>

#include "common/win/decimal.h"
#include "qrtvassit/chat/body_fields.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/chat/dispatch_handlers.h"
#include "qrtvassit/chat/dispatch_parts.h"
#include "qrtvassit/chat/message_codes.h"
#include "qrtvassit/chat/sender_tags.h"
#include "qrtvassit/chat/structured_lines.h"

namespace qr::chat {

void HandleJoin(ChatContext& context, int32_t code, const Json::Value& member) {
  const SenderTags tags = ComputeSenderTags(member, code, context.room.uid());
  const LineStyle style = context.Style();
  const Markup tags_markup = Font1(style.font_size, kTagColour, UsualTagsRun(tags));
  const Markup role_markup = WrappedRole(style, tags);

  std::lock_guard<std::mutex> guard(context.dispatcher_lock);
  NotifyLineObserver(context, [&] { return WelcomeStructured(tags); });
  // Join lines carry no content part; the welcome words come from BuildChatLine's JoinLine case.
  AppendChatLine(context, BuildChatLine(LineKind::JoinLine, style,
                                        {.name = tags.name, .role_markup = role_markup, .tags_markup = tags_markup}));
}

void HandleGuard(ChatContext& context, int32_t code, const Json::Value& member) {
  const std::u16string buyer = PathWide(member, {"user", "name"});
  const std::u16string streamer = PathWide(member, {"anchor", "name"});
  const LineStyle style = context.Style();
  // Any code other than kCodeGuardKnight gets the prince rank.
  const std::u16string rank = code == kCodeGuardKnight ? u"守护骑士" : u"守护王子";

  const std::u16string text = buyer + u"为" + streamer + u"开通" + rank;

  std::lock_guard<std::mutex> guard(context.dispatcher_lock);
  NotifyLineObserver(context, [&] { return NoticeStructured(u"系统提示：", text); });
  AppendChatLine(context, BuildNoticeLine(style, u"系统提示：", text));
  if (HasUpgrade(member, "fans")) {
    // Built once and shared by the observer and the chat line, so both show the same text.
    const std::u16string level_up = FansLevelUpText(buyer, member);
    NotifyLineObserver(context, [&] { return NoticeStructured(u"动态：", level_up); });
    AppendChatLine(context, BuildNoticeLine(style, u"动态：", level_up));
  }
}

void HandleSystem(ChatContext& context, const Json::Value& member) {
  const std::string type = PathText(member, {"system", "type"});
  std::u16string_view suffix;
  // Only these five type strings produce a line; 100 and 102 give the same text, and any other
  // type returns before the lock.
  if (type == "200") suffix = u"已被设置为房管";
  else if (type == "201") suffix = u"已被取消房管权限";
  else if (type == "101") suffix = u"已被取消禁言";
  else if (type == "100" || type == "102") suffix = u"已被禁言";
  else return;
  const std::u16string text = PathWide(member, {"user", "name"}) + std::u16string(suffix);
  const LineStyle style = context.Style();

  std::lock_guard<std::mutex> guard(context.dispatcher_lock);
  NotifyLineObserver(context, [&] { return NoticeStructured(u"动态：", text); });
  AppendChatLine(context, BuildNoticeLine(style, u"动态：", text));
}

void HandleNoble(ChatContext& context, const Json::Value& member) {
  // A noble body whose cid does not parse to this room's number is ignored.
  if (win::ParseDecimal32(PathText(member, {"cid"})) != context.room.cid()) return;
  const std::u16string_view rank =
      NobleName(win::ParseDecimal32(PathText(member, {"noble_info", "level"})));
  // Any nonzero is_xf selects the renewal wording; "0" selects the opening wording.
  const bool renewal = win::ParseDecimal32(PathText(member, {"is_xf"})) != 0;
  const std::u16string text = PathWide(member, {"user", "name"}, kShortFieldUnits) +
                              (renewal ? u"在本直播间续费了【" : u"在本直播间开通了【") +
                              std::u16string(rank) + u"】贵族";
  const LineStyle style = context.Style();

  std::lock_guard<std::mutex> guard(context.dispatcher_lock);
  NotifyLineObserver(context, [&] { return NoticeStructured(u"动态：", text); });
  AppendChatLine(context, BuildNoticeLine(style, u"动态：", text));
}

}  // namespace qr::chat
