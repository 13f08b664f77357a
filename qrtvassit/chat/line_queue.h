// Plain-text copies of chat and gift lines waiting for the broadcaster program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qr::chat {

// One line record as the broadcaster program's shared block holds it. Texts keep at
// most kShareTextUnits UTF-16 units (the block has room for 259 plus the NUL).
struct DMShareRecord {
  std::u16string chat_text;
  std::u16string status_text;
  std::u16string gift_text;
  uint32_t chat_colour = 0;
  uint32_t status_colour = 0;
  uint32_t gift_colour = 0;
  uint32_t chat_pending = 0;
  uint32_t gift_pending = 0;
};

inline constexpr size_t kShareTextUnits = 259;

// "#rrggbb" as 0xFFRRGGBB. Reads the leading hexadecimal digits after "#" (at most
// six); a text without them gives opaque black.
uint32_t ColourTextToArgb(std::u16string_view colour);

// Cuts a text to kShareTextUnits on a character boundary.
std::u16string CutShareText(std::u16string_view text);

DMShareRecord MakeChatRecord(std::u16string_view text, std::u16string_view colour);
DMShareRecord MakeGiftRecord(std::u16string_view text, std::u16string_view colour);

// A FIFO of records with its own lock. It grows while the broadcaster program takes
// no lines, up to `capacity_bytes` of kept lines; past that the oldest lines are
// dropped (and counted) so a stuck peer cannot exhaust memory. A few megabytes are
// thousands of lines, more than a broadcaster program that comes back could show.
class LineQueue {
 public:
  static constexpr size_t kDefaultCapacityBytes = size_t{4} << 20;
  // What a kept line costs against the cap: its texts and a fixed share for the entry.
  static size_t CostOf(const DMShareRecord& record);

  explicit LineQueue(size_t capacity_bytes = kDefaultCapacityBytes) : capacity_(capacity_bytes) {}
  LineQueue(const LineQueue&) = delete;
  LineQueue& operator=(const LineQueue&) = delete;

  struct Entry {
    uint64_t sequence = 0;
    DMShareRecord record;
  };

  void Enqueue(DMShareRecord record);
  // A copy of the oldest entry. The writer removes it with PopFront(sequence) once it
  // is delivered; when the cap dropped it meanwhile, the newer front stays.
  std::optional<Entry> Front() const;
  void PopFront(uint64_t sequence);
  void Clear();
  size_t Size() const;
  size_t Bytes() const;
  size_t DroppedCount() const;

 private:
  const size_t capacity_;
  mutable std::mutex lock_;
  std::deque<Entry> entries_;
  uint64_t next_sequence_ = 0;
  size_t bytes_ = 0;
  size_t dropped_ = 0;
};


}  // namespace qr::chat
