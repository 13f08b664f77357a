// The chat lines shown in the chat view, and the one way a line gets there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "qrtvassit/chat/markup.h"

namespace qr::chat {

struct ChatContext;
class BarrageView;

// Markup lines appended through AppendChatLine, oldest first, with a lock of its own.
// Lines are numbered from 0 in the order they were added, for the life of the history.
class ChatHistory {
 public:
  static constexpr size_t kLimit = 500;
  static constexpr size_t kKept = 400;

  // Adds `line`; when the history reaches kLimit it keeps the newest kKept lines.
  void Add(Markup line);
  std::vector<Markup> Lines() const;
  size_t Size() const;

  // What a view showing the lines numbered [first, end) lacks to show exactly the
  // history: either the lines to append, or (after a trim dropped lines it shows)
  // every kept line to show instead.
  struct Update {
    bool replace = false;
    std::vector<Markup> lines;
    uint64_t first = 0;  // the view's range afterwards
    uint64_t end = 0;
  };
  Update UpdateFor(uint64_t first, uint64_t end) const;

 private:
  mutable std::mutex lock_;
  std::deque<Markup> lines_;
  uint64_t dropped_ = 0;  // number of the oldest kept line
};

// The window's side of the chat view: it remembers which history lines the view shows
// and, on every 6024, shows what the history holds beyond them. A line therefore shows
// once, and the view ends equal to the history, however a trim on one thread and an
// append on another interleave. Window thread only.
class ChatViewSync {
 public:
  void Update(const ChatHistory& history, BarrageView& view);

 private:
  uint64_t first_ = 0;
  uint64_t end_ = 0;
};

// Records the line in the history, writes "\r\n" + line to the chat log (ANSI code
// page), and sends message 6024 to the window, waiting for it, never while the
// history lock is held. Callable from any thread.
void AppendChatLine(ChatContext& context, Markup line);

}  // namespace qr::chat
