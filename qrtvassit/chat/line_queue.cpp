#include "qrtvassit/chat/line_queue.h"

#include "common/win/text.h"

namespace qr::chat {

uint32_t ColourTextToArgb(std::u16string_view colour) {
  size_t i = 0;
  if (i < colour.size() && colour[i] == u'#') ++i;
  uint32_t rgb = 0;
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

void LineQueue::Enqueue(DMShareRecord record) {
  std::lock_guard<std::mutex> guard(lock_);
  if (capacity_ == 0) return;
  while (entries_.size() >= capacity_) {
    entries_.pop_front();
    ++dropped_;
  }
  entries_.push_back({next_sequence_++, std::move(record)});
}

std::optional<LineQueue::Entry> LineQueue::Front() const {
  std::lock_guard<std::mutex> guard(lock_);
  if (entries_.empty()) return std::nullopt;
  return entries_.front();
}

void LineQueue::PopFront(uint64_t sequence) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!entries_.empty() && entries_.front().sequence == sequence) entries_.pop_front();
}

void LineQueue::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  entries_.clear();
}

size_t LineQueue::Size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

size_t LineQueue::DroppedCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return dropped_;
}

LineQueue& DMChatQueue() {
  static auto* const queue = new LineQueue;  // never destroyed, like the room record
  return *queue;
}

LineQueue& DMGiftQueue() {
  static auto* const queue = new LineQueue;  // never destroyed, like the room record
  return *queue;
}

}  // namespace qr::chat
