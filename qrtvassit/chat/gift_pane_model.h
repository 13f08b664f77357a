// The gift pane's items: markup texts, index 0 at the top, with an index from an
// item's key (sender + " 送给主播 " + gift) to the item, so finding a sender's item costs
// the same however many items there are. It is the pane's one list: the dispatcher
// changes it (a merge replaces a sender's item in one step) and the pane's list view
// reads it on the window thread; its own lock keeps both sides consistent. At most
// kMaxGiftItems gift items are kept (the oldest go first), so a raid of new senders
// costs a bounded list, and a merge moves at most that many items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qrtvassit/chat/markup.h"

namespace qr::chat {

inline constexpr std::u16string_view kGiftHead = u"送给主播";
inline constexpr std::u16string_view kBeansGift = u"仙豆";

// name + " 送给主播 " + gift
std::u16string GiftItemKey(std::u16string_view sender, std::u16string_view gift);

// The item formats: who + head + one of the quantity forms. `sender` and `gift` are
// plain text and escaped here.
Markup GiftItemText(std::u16string_view sender, std::u16string_view gift);
Markup GiftItemText(std::u16string_view sender, std::u16string_view gift, int64_t count);
// The placeholder shown as item 0 before any gift arrives.
Markup GiftPanePlaceholderText();

class GiftPaneModel {
 public:
  static constexpr size_t kMaxGiftItems = 200;

  struct Match {
    size_t index = 0;
    int64_t count = 1;  // the running count the item shows; 1 when it shows none
  };

  // Appends an item. Its keys are read from its plain text: the whole text is a key with
  // the count 1, and a text ending in "x" + count is also a key with that count without
  // it ("A 送给主播 Box5" is gift "Box5" once or gift "Bo" five times). Texts without
  // " 送给主播 " (the placeholder) get no key.
  void Add(Markup item);
  // Removes the item at `index` when 0 <= index < Count().
  bool RemoveAt(int64_t index);
  // A merge in one step: removes the item at `replaced` (when given and still there)
  // and appends `item`; then the oldest gift items beyond kMaxGiftItems go.
  void Replace(std::optional<size_t> replaced, Markup item);

  size_t Count() const;
  Markup ItemText(size_t index) const;
  std::vector<Markup> Items() const;

  // The item whose key is exactly `key` (the topmost one if several).
  std::optional<Match> FindGiftItem(std::u16string_view key) const;

 private:
  struct Item {
    uint64_t sequence;
    Markup text;
    std::vector<std::u16string> keys;
  };
  struct KeyHit {
    uint64_t sequence;
    int64_t count;  // what the item shows after this key
  };

  size_t PositionOf(uint64_t sequence) const;
  static std::vector<std::pair<std::u16string, int64_t>> KeysOf(const Markup& text);
  void AppendLocked(Markup text, std::vector<std::pair<std::u16string, int64_t>> keys);
  void RemoveLocked(size_t index);
  void TrimLocked();

  mutable std::mutex lock_;
  std::vector<Item> items_;  // sequences ascend with position
  std::unordered_map<std::u16string, std::vector<KeyHit>> key_index_;  // ascending sequences
  uint64_t next_sequence_ = 0;
  size_t gift_items_ = 0;  // items with keys (the placeholder has none)
};

}  // namespace qr::chat
