#include "qrtvassit/chat/chat_history.h"

#include "common/win/text.h"
#include "qrtvassit/chat/barrage_core.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_view_messages.h"
#include "qrtvassit/shell/barrage_log.h"

namespace qr::chat {

void ChatHistory::Add(Markup line) {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.push_back(std::move(line));
  if (lines_.size() < kLimit) return;
  const size_t drop = lines_.size() - kKept;
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
  dropped_ += drop;
}

std::vector<Markup> ChatHistory::Lines() const {
  std::lock_guard<std::mutex> guard(lock_);
  return std::vector<Markup>(lines_.begin(), lines_.end());
}

size_t ChatHistory::Size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lines_.size();
}

ChatHistory::Update ChatHistory::UpdateFor(uint64_t first, uint64_t end) const {
  std::lock_guard<std::mutex> guard(lock_);
  Update update;
  update.first = dropped_;
  update.end = dropped_ + lines_.size();
  if (first != dropped_ || end < dropped_ || end > update.end) {
    update.replace = true;
    update.lines.assign(lines_.begin(), lines_.end());
    return update;
  }
  update.lines.assign(lines_.begin() + static_cast<std::ptrdiff_t>(end - dropped_), lines_.end());
  return update;
}

void ChatViewSync::Update(const ChatHistory& history, BarrageView& view) {
  ChatHistory::Update update = history.UpdateFor(first_, end_);
  first_ = update.first;
  end_ = update.end;
  if (update.replace) {
    view.ReplaceChatLines(update.lines);
    return;
  }
  for (const Markup& line : update.lines) view.AppendChatLine(line);
}

void AppendChatLine(ChatContext& context, Markup line) {
  context.history.Add(line);
  std::u16string text = u"\r\n";
  text += line.text();
  qrba::WriteBarrageLogEntry(win::Utf16ToAnsi(text));
  AppendChatLineMessage::Send(context.window.load(), 0, line);
}

}  // namespace qr::chat
