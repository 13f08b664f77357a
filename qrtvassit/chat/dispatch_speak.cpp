/*
 * Turns one chat message member into a chat line. The sender's tags are computed first, then the
 * "barrage"."msg" text is read with its emoticon codes converted. A super admin gets an all-red
 * line that is only appended. Every other sender gets a speak line; in embedded mode a plain-text
 * copy is also queued for the broadcaster program. Only the append and the enqueue run under the
 * dispatcher lock.
 */
#include <mutex>

#include "qrtvassit/chat/body_fields.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/chat/dispatch_handlers.h"
#include "qrtvassit/chat/dispatch_parts.h"
#include "qrtvassit/chat/emoticons.h"
#include "qrtvassit/chat/message_codes.h"
#include "qrtvassit/chat/sender_tags.h"

namespace qr::chat {

void HandleSpeak(ChatContext& context, const Json::Value& member) {
  const SenderTags tags = ComputeSenderTags(member, kCodeSpeak, context.room.uid());
  std::u16string text;
  if (const Json::Value* barrage = FindMember(member, "barrage"); barrage && HasMember(*barrage, "msg")) {
    // When there is no "barrage" or it has no "msg", text stays empty and the return below drops
    // the message.
    text = ToFieldWide(ConvertEmoticonCodes(PathText(*barrage, {"msg"})));
  }
  if (text.empty()) return;
  const LineStyle style = context.Style();

  if (IsSuperAdmin(tags.uid_text)) {
    // All red, and the fans tag whatever its level; nothing goes to the broadcaster.
    std::u16string content(kRoleSuperAdmin);
    content += tags.name + tags.guard + tags.fans + tags.level + tags.badge + text;
    Markup line =
        BuildChatLine(LineKind::SuperAdminLine, style, {.content = content});
    // The line is built before the lock is taken, so the lock only covers appending it.
    std::lock_guard<std::mutex> guard(context.dispatcher_lock);
    AppendChatLine(context, std::move(line));
    return;
  }

  const std::u16string run = UsualTagsRun(tags);
  // The flag is "1" only when the role equals kRoleOwner; any other role, or none, leaves it
  // empty.
  const std::string_view owner_flag = tags.role == kRoleOwner ? "1" : "";
  Markup line = BuildChatLine(
      LineKind::SpeakLine, style,
      {.name = tags.name, .content = text, .owner_flag = owner_flag, .tags = run, .role = tags.role});

  std::lock_guard<std::mutex> guard(context.dispatcher_lock);
  if (context.embedded()) {
    // The broadcaster gets tags, name, ":" and text as one string in the style's font colour, not
    // the markup line.
    context.chat_queue.Enqueue(MakeChatRecord(run + tags.name + u":" + text, style.font_colour));
  }
  AppendChatLine(context, std::move(line));
}

}  // namespace qr::chat
