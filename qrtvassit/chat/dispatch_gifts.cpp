/*
 * Handles bean and gift bodies. Each computes the sender's tags and builds the tag, role and
 * content markup before taking the dispatcher lock. Under the lock it queues a plain record for
 * the broadcaster in embedded mode, appends the gift line and any level-up notice, and adds a
 * gift-pane item. HandleGift also records thanks in the ledger and drops own-room gifts meant for
 * another room.
 */
#include <mutex>

#include "common/win/decimal.h"
#include "qrtvassit/chat/body_fields.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/chat/dispatch_handlers.h"
#include "qrtvassit/chat/dispatch_parts.h"
#include "qrtvassit/chat/gift_pane.h"
#include "qrtvassit/chat/message_codes.h"
#include "qrtvassit/chat/sender_tags.h"

namespace qr::chat {
namespace {

// The gift line's content and its plain copy for the broadcaster.
struct GiftTexts {
  Markup content;
  std::u16string plain;
};

GiftTexts MakeGiftTexts(const LineStyle& style, int32_t n, std::u16string_view gift) {
  // The number shown is the parsed count turned back into text, so both texts show the same value
  // rather than the raw field.
  const std::u16string number = DecimalText(n);
  GiftTexts texts;
  texts.content = Font1(style.font_size, kAlertColour, u"送给主播") +
                  Font1(style.font_size, kTagColour, number) +
                  Font1(style.font_size, kAlertColour, u"个") +
                  Font1(style.font_size, kTagColour, gift);
  // The same words without Font1 wrapping, for the broadcaster's queue record.
  texts.plain = u"送给主播" + number + u"个" + std::u16string(gift);
  return texts;
}

// The room of a 300002 gift: a string by its integer value, an integer as it is; any
// other type counts as absent.
bool IsForAnotherRoom(const Json::Value& member, int32_t own_room) {
  const Json::Value* cid = FindPath(member, {"channel", "cid"});
  // No cid counts as this room's gift.
  if (cid == nullptr) return false;
  if (cid->isString()) return win::ParseDecimal32(ValueText(cid)) != own_room;
  if (cid->isInt64()) return cid->asInt64() != own_room;
  // Reached only for values above the int64 range, which cannot equal an int32 room.
  if (cid->isUInt64()) return true;  // above every signed room number
  // Doubles, booleans and other types count as absent, so the gift is shown.
  return false;
}

}  // namespace

void HandleBeans(ChatContext& context, const Json::Value& member) {
  const SenderTags tags = ComputeSenderTags(member, kCodeBeans, context.room.uid());
  const std::u16string count = PathWide(member, {"bean", "count"});
  // A body without a bean count produces nothing: no queue record, line or pane item.
  if (count.empty()) return;
  const LineStyle style = context.Style();

  // With fans tags the order is guard, noble, fans; without them, noble then guard. Level and
  // badge always come last.
  std::u16string run = tags.has_fans ? tags.guard + tags.noble + tags.fans
                                     : tags.noble + tags.guard;
  run += tags.level + tags.badge;
  const Markup tags_markup = Font1(style.font_size, kTagColour, run);
  const Markup role_markup = WrappedRole(style, tags);
  const GiftTexts texts = MakeGiftTexts(style, win::ParseDecimal32(count), u"仙豆");

  // The lock is held from the queue record to the pane item, so one body's outputs are not
  // interleaved with another handler's.
  std::lock_guard<std::mutex> guard(context.dispatcher_lock);
  if (context.embedded()) {
    // The broadcaster program shows plain text: the role tag goes in bare.
    context.chat_queue.Enqueue(MakeChatRecord(tags.role + tags.name + u":" + texts.plain, kTagColour));
  }
  AppendChatLine(context, BuildChatLine(LineKind::GiftLine, style,
                                        {.name = tags.name, .role_markup = role_markup,
                                         .tags_markup = tags_markup, .content_markup = texts.content}));
  if (HasUpgrade(member, "platform")) {
    AppendChatLine(context, BuildNoticeLine(style, u"动态：", PlatformLevelUpText(tags.name, member)));
  }
  // The pane gets the raw count text, not the parsed number.
  AddGiftItem(context, tags.name, u"仙豆", count);
}

void HandleGift(ChatContext& context, int32_t code, const Json::Value& member) {
  // A kCodeOwnRoomGift whose channel cid names another room is dropped before anything is built.
  if (code == kCodeOwnRoomGift && IsForAnotherRoom(member, context.room.cid())) return;
  const SenderTags tags = ComputeSenderTags(member, code, context.room.uid());
  const std::u16string count = PathWide(member, {"gift", "send_count"});
  if (count.empty()) return;
  const std::u16string gift = PathWide(member, {"gift", "name"});
  const LineStyle style = context.Style();

  const Markup tags_markup = Font1(style.font_size, kTagColour, UsualTagsRun(tags));
  const Markup role_markup = WrappedRole(style, tags);
  // n feeds both the displayed number and the ledger check.
  const int32_t n = win::ParseDecimal32(count);
  const GiftTexts texts = MakeGiftTexts(style, n, gift);

  std::lock_guard<std::mutex> guard(context.dispatcher_lock);
  if (context.embedded()) {
    context.chat_queue.Enqueue(MakeChatRecord(tags.role + tags.name + u":" + texts.plain, kTagColour));
    // Only a real number of gifts is thanked: no "x0" or "x-3" in the room.
    if (context.thanks_on.load() && n > 0) {
      // The ledger takes the narrow user and gift names from PathText, not the wide display texts.
      context.ledger.RecordGift(PathText(member, {"user", "name"}), PathText(member, {"gift", "name"}), n);
    }
  }
  AppendChatLine(context, BuildChatLine(LineKind::GiftLine, style,
                                        {.name = tags.name, .role_markup = role_markup,
                                         .tags_markup = tags_markup, .content_markup = texts.content}));
  if (HasUpgrade(member, "fans")) {
    AppendChatLine(context, BuildNoticeLine(style, u"动态：", FansLevelUpText(tags.name, member)));
  }
  // The platform level-up is announced only for kCodeGift; the fans level-up goes out for both
  // gift codes.
  if (code == kCodeGift && HasUpgrade(member, "platform")) {
    AppendChatLine(context, BuildNoticeLine(style, u"动态：", PlatformLevelUpText(tags.name, member)));
  }
  AddGiftItem(context, tags.name, gift, count);
}

}  // namespace qr::chat
