// The chat lines shown in the chat view, and the one way a line gets there.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chat {

struct ChatContext;

// What message 6024 with wParam 1 points to: the view shows exactly these lines.
using ChatLineList = std::vector<std::u16string>;

// Markup lines appended through AppendChatLine, oldest first, with a lock of its own.
class ChatHistory {
 public:
  static constexpr size_t kLimit = 500;
  static constexpr size_t kKept = 400;

  // Adds `line`. When the history reaches kLimit it keeps the newest kKept lines and
  // returns them (the view is re-filled with exactly those).
  std::optional<ChatLineList> Add(std::u16string line);
  ChatLineList Lines() const;
  size_t Size() const;

 private:
  mutable std::mutex lock_;
  std::deque<std::u16string> lines_;
};

// Records the line in the history, writes "\r\n" + line to the chat log (ANSI code
// page), and shows it: message 6024 to the window, sent and waited for, never while
// the history lock is held. Callable from any thread.
void AppendChatLine(ChatContext& context, std::u16string line);

}  // namespace chat
