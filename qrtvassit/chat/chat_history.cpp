#include "qrtvassit/chat/chat_history.h"

#include "common/win/text.h"
#include "common/win/window_messages.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/message_codes.h"
#include "qrtvassit/shell/barrage_log.h"

namespace chat {

std::optional<ChatLineList> ChatHistory::Add(std::u16string line) {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.push_back(std::move(line));
  if (lines_.size() < kLimit) return std::nullopt;
  lines_.erase(lines_.begin(), lines_.end() - kKept);
  return ChatLineList(lines_.begin(), lines_.end());
}

ChatLineList ChatHistory::Lines() const {
  std::lock_guard<std::mutex> guard(lock_);
  return ChatLineList(lines_.begin(), lines_.end());
}

size_t ChatHistory::Size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lines_.size();
}

void AppendChatLine(ChatContext& context, std::u16string line) {
  std::u16string text = u"\r\n";
  text += line;
  std::optional<ChatLineList> kept = context.history.Add(std::move(line));
  qrba::WriteBarrageLogEntry(win::Utf16ToAnsi(text));

  const win::HWND window = context.window.load();
  if (kept) {
    win::SendMessage(window, kMsgAppendChatLine, 1, reinterpret_cast<win::LPARAM>(&*kept));
  } else {
    win::SendMessage(window, kMsgAppendChatLine, 0, reinterpret_cast<win::LPARAM>(&text));
  }
}

}  // namespace chat
