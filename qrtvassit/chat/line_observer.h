// Finished chat lines as parts (sender, tags, text, emoticons, colours) for whoever shows
// them outside the barrage window: the stream overlay. Never markup: nothing downstream
// parses a line again.
//
// Contract: OnLine (the line is the observer's to keep) is called on a dispatcher thread
// with the dispatcher lock held, and on the window thread for system notices (without it). An observer copies what it needs
// into a bounded buffer of its own and returns: no I/O, no waiting beyond a short lock of
// its own, no exception. Lines arrive in the order the chat view shows them.
// Kept free of newer language features: the overlay's socket unit compiles as C++17.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qr::chat {

// A piece of a chat text: plain text, or an emoticon shown by its bracketed name.
struct TextRun {
  std::u16string text;
  int emoticon = -1;  // the emoticon code for a name, -1 for plain text
};

struct StructuredLine {
  enum class Kind { kChat, kGift, kNotice, kWelcome };
  Kind kind = Kind::kChat;
  std::u16string role;               // "[房主]", "[超管]", ... or empty
  std::u16string name;               // the sender (chat, gift, welcome)
  std::vector<std::u16string> tags;  // bracketed tags in the window's order
  std::vector<TextRun> text;         // chat text; notice text (one run)
  std::u16string prefix;             // notice: "动态：", "系统提示：", "系统消息:"
  std::u16string gift;               // gift name ("仙豆" for beans)
  int64_t count = 0;                 // gifts in this message
  int64_t total = 0;                 // the running count the gift pane shows (0: none)
  // Colours as "#rrggbb", as the window draws the parts.
  std::u16string name_colour;
  std::u16string tag_colour;
  std::u16string text_colour;
};

class LineObserver {
 public:
  virtual ~LineObserver() = default;
  // False while nobody would see lines: the dispatcher then builds none. Any thread.
  virtual bool Wanted() const noexcept { return true; }
  virtual void OnLine(StructuredLine line) noexcept = 0;
};

}  // namespace qr::chat
