/*
 * Keeps the bounded chat history, works out what a view lacks against it, and applies that to the
 * view. AppendChatLine, from any thread, adds to the history, logs the line and posts 6024 once
 * until the window clears view_update_posted. On that message the window's ChatViewSync::Update
 * passes its remembered range to UpdateFor, then drops, appends or replaces lines. Line numbers
 * are absolute: dropped_ plus the index in lines_.
 */
#include "qrtvassit/chat/chat_history.h"

#include <algorithm>

#include "common/win/text.h"
#include "qrtvassit/chat/barrage_core.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_view_messages.h"
#include "qrtvassit/shell/barrage_log.h"

namespace qr::chat {

void ChatHistory::Add(Markup line) {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.push_back(std::move(line));
  // Trimming happens only on reaching kLimit: at 500 lines, 100 are erased, 400 remain, and
  // dropped_ grows by 100 so every kept line keeps its number.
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

uint64_t ChatHistory::AddedCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return dropped_ + lines_.size();
}

ChatHistory::Update ChatHistory::UpdateFor(uint64_t first, uint64_t end) const {
  std::lock_guard<std::mutex> guard(lock_);
  Update update;
  update.first = dropped_;
  update.end = dropped_ + lines_.size();
  // Replace when the range is inverted, its end was trimmed away or lies beyond any number given
  // out, or a non-empty view ends exactly at dropped_. Example: dropped_=100, view [50,90): end <
  // dropped_, so every kept line is sent.
  if (first > end || end < dropped_ || end > update.end || (end == dropped_ && first != end)) {
    // The view shows nothing the history still holds (or numbers it never gave out).
    update.replace = true;
    update.lines.assign(lines_.begin(), lines_.end());
    return update;
  }
  // Example: dropped_=100, 450 lines held, view [80,120): drop is 20, first becomes 100, and the
  // lines from index 20 on are appended.
  update.drop = dropped_ > first ? static_cast<size_t>(dropped_ - first) : 0;
  update.first = std::max(first, dropped_);
  update.lines.assign(lines_.begin() + static_cast<std::ptrdiff_t>(end - dropped_), lines_.end());
  return update;
}

void ChatViewSync::Update(const ChatHistory& history, BarrageView& view) {
  ChatHistory::Update update = history.UpdateFor(first_, end_);
  end_ = update.end;
  if (update.replace || update.lines.size() > kScreenful) {
    // Behind by more than a screenful: the newest screenful, in place of the rest.
    if (update.lines.size() > kScreenful) {
      update.lines.erase(update.lines.begin(),
                         update.lines.end() - static_cast<std::ptrdiff_t>(kScreenful));
    }
    // The range must end at end_: with end_=550 and 50 lines kept, first_ is 500.
    first_ = end_ - update.lines.size();
    view.ReplaceChatLines(update.lines);
    return;
  }
  first_ = update.first;
  if (update.drop) view.DropOldestChatLines(update.drop);
  for (const Markup& line : update.lines) view.AppendChatLine(line);
}

void AppendChatLine(ChatContext& context, Markup line) {
  context.history.Add(line);
  std::u16string text = u"\r\n";
  text += line.text();
  qrba::WriteBarrageLogEntry(win::Utf16ToAnsi(text));
  // exchange returns the old flag, so only the first line since the window last cleared it posts a
  // message.
  if (!context.view_update_posted.exchange(true)) {
    if (!win::PostMessage(context.window.load(), qrba::kMsgAppendChatLine, 0, 0)) {
      context.view_update_posted = false;  // no window (yet): the next line tries again
    }
  }
}

}  // namespace qr::chat
