/*
 * Turns display lines into records for the broadcaster program's shared block and keeps them in a
 * byte-capped FIFO. Producers call Enqueue. The writer copies the oldest entry with Front,
 * delivers it, then removes it with PopFront by sequence, so an entry the cap evicted meanwhile is
 * never taken for the one delivered. Size, Bytes and DroppedCount read the counters under the same
 * lock.
 */
#include "qrtvassit/chat/line_queue.h"

#include "common/win/text.h"

namespace qr::chat {

uint32_t ColourTextToArgb(std::u16string_view colour) {
  size_t i = 0;
  // The "#" is optional: digits are read from this position either way.
  if (i < colour.size() && colour[i] == u'#') ++i;
  uint32_t rgb = 0;
  // Stops after six digits or at the first non-hex character and keeps the digits read so far, so
  // "#1a2b3c" gives 0xFF1A2B3C and "#abc" gives 0xFF000ABC.
  for (int digits = 0; digits < 6 && i < colour.size(); ++digits, ++i) {
    const char16_t c = colour[i];
    uint32_t value;
    if (c >= u'0' && c <= u'9') {
      value = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
      value = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
      value = c - u'A' + 10;
    } else {
      break;
    }
    rgb = rgb << 4 | value;
  }
  return 0xFF000000u | rgb;
}

std::u16string CutShareText(std::u16string_view text) {
  return win::CutUtf16(text, kShareTextUnits);
}

DMShareRecord MakeChatRecord(std::u16string_view text, std::u16string_view colour) {
  DMShareRecord record;
  record.chat_text = CutShareText(text);
  record.chat_colour = ColourTextToArgb(colour);
  return record;
}

DMShareRecord MakeGiftRecord(std::u16string_view text, std::u16string_view colour) {
  DMShareRecord record;
  record.gift_text = CutShareText(text);
  record.gift_colour = ColourTextToArgb(colour);
  return record;
}

size_t LineQueue::CostOf(const DMShareRecord& record) {
  // A record whose chat text has 10 units and whose other texts are empty costs 96 + 10 × 2 = 116
  // bytes.
  constexpr size_t kEntryShare = 96;  // the entry, its strings' headers, the deque slot
  return kEntryShare +
         (record.chat_text.size() + record.status_text.size() + record.gift_text.size()) *
             sizeof(char16_t);
}

void LineQueue::Enqueue(DMShareRecord record) {
  const size_t cost = CostOf(record);
  std::lock_guard<std::mutex> guard(lock_);
  // A record larger than the whole cap is dropped at once rather than emptying the queue for
  // nothing.
  if (cost > capacity_) {
    ++dropped_;
    return;
  }
  // Evicts the oldest entries, counting each as dropped, until the new one fits.
  while (!entries_.empty() && bytes_ + cost > capacity_) {
    bytes_ -= CostOf(entries_.front().record);
    entries_.pop_front();
    ++dropped_;
  }
  bytes_ += cost;
  entries_.push_back({next_sequence_++, std::move(record)});
}

std::optional<LineQueue::Entry> LineQueue::Front() const {
  std::lock_guard<std::mutex> guard(lock_);
  if (entries_.empty()) return std::nullopt;
  return entries_.front();
}

void LineQueue::PopFront(uint64_t sequence) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!entries_.empty() && entries_.front().sequence == sequence) {
    bytes_ -= CostOf(entries_.front().record);
    entries_.pop_front();
  }
}

void LineQueue::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  entries_.clear();
  bytes_ = 0;
}

size_t LineQueue::Size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

size_t LineQueue::Bytes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return bytes_;
}

size_t LineQueue::DroppedCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return dropped_;
}

}  // namespace qr::chat
