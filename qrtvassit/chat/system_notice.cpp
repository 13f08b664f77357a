/*
 * Shows a system notice as a prefixed line in the chat window and, when embedded, also queues it
 * in the alert colour for the broadcaster program.
 */
#include "qrtvassit/chat/system_notice.h"

#include "common/win/text.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/push/barrage_messages.h"

namespace qr::chat {

win::LRESULT ShowSystemNotice(ChatContext& context, win::WPARAM wparam, win::LPARAM lparam) {
  if (wparam != qrba::kSystemNoticeText) return 0;
  const char* ansi = qrba::SystemNoticeMessage::Read(lparam);
  // A null text still shows the prefix alone.
  const std::u16string text = ansi ? win::AnsiToUtf16(ansi) : std::u16string();
  constexpr std::u16string_view kPrefix = u"系统消息:";
  AppendChatLine(context, BuildNoticeLine(context.Style(), kPrefix, text));
  if (context.embedded()) {
    context.chat_queue.Enqueue(MakeChatRecord(std::u16string(kPrefix) + text, kAlertColour));
  }
  return 1;
}

}  // namespace qr::chat
