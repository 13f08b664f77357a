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
  // How many lines were ever added (the number the next line gets).
  uint64_t AddedCount() const;

  // What a view showing the lines numbered [first, end) lacks to be level with the
  // history: the oldest lines to drop (a trim) and the lines to append; or, when even
  // the newest line it shows has been trimmed meanwhile, every kept line to show
  // instead. Costs the lines dropped and appended, never the lines kept.
  struct Update {
    bool replace = false;
    size_t drop = 0;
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
// (always a run of the history that ends with the newest line it was given) and, on
// every 6024, brings the view level with the history: drops what a trim dropped,
// appends what is new. When more than a screenful of lines is new, the view is behind a
// flood: it shows just the newest screenful instead (the lines in between are in the
// history and the chat log, never drawn). A line therefore shows at most once, in
// order, and a view that keeps up shows exactly the kept lines, however a trim on one
// thread and an append on another interleave. Window thread only.
class ChatViewSync {
 public:
  // Lines a view takes as a screenful (the chat view shows about 30 lines of 12-px text).
  static constexpr size_t kScreenful = 50;

  void Update(const ChatHistory& history, BarrageView& view);

 private:
  uint64_t first_ = 0;
  uint64_t end_ = 0;
};

// Records the line in the history, writes "\r\n" + line to the chat log (ANSI code
// page), and posts message 6024 to the window unless one is already on its way: the
// caller never waits for the window thread, and however many lines arrive between two
// turns of the window thread, it brings the view level with the history once. Callable
// from any thread.
void AppendChatLine(ChatContext& context, Markup line);

}  // namespace qr::chat
