/*
 * Keeps the gift pane's items in order, with an index from text keys to items so that a sender's
 * earlier gift can be found and merged. Each item gets a sequence number from a counter that only
 * grows. Items are appended at the back, so items_ stays sorted by sequence, and PositionOf can
 * turn a sequence into an index by binary search. Keys come from an item's plain text, and only
 * when that text contains the separator. The whole text is one key with count 1; the text without
 * a trailing "x<count>" is a second key with that count. Items without keys, such as the
 * placeholder text, are not counted as gift items and are never trimmed. All members are guarded
 * by lock_; the *Locked helpers expect the caller to hold it.
 */
#include "qrtvassit/chat/gift_pane_model.h"

#include <algorithm>

#include "common/win/decimal.h"
#include "common/win/text.h"
#include "qrtvassit/chat/markup.h"
#include "qrtvassit/chat/markup_text.h"

namespace qr::chat {
namespace {

constexpr std::u16string_view kKeySeparator = u" 送给主播 ";

// The gift pane's elements: face "宋体", not bold, size 12.
Markup ItemElement(std::u16string_view colour, std::u16string_view text) {
  return Element(ElementFont{.size = 12, .face = u"宋体", .bold = false, .colour = colour}, text);
}

// "who" and "head" end in a space inside their elements.
Markup WhoAndHead(std::u16string_view sender) {
  std::u16string who(sender);
  who += u' ';
  std::u16string head(kGiftHead);
  head += u' ';
  return ItemElement(u"#5abefe", who) + ItemElement(u"#b82525", head);
}

// The key without a trailing "x<count>" and that count, when the plain text ends so.
bool SplitTrailingCount(std::u16string_view plain, std::u16string& key, int64_t& count) {
  // Scans back over trailing digits, allows one '-' before them, and then needs an 'x'. "花x12"
  // gives key "花" and count 12; "花x" and "花12" give false.
  size_t digits = plain.size();
  while (digits > 0 && plain[digits - 1] >= u'0' && plain[digits - 1] <= u'9') --digits;
  if (digits == plain.size()) return false;
  size_t x = digits;
  if (x > 0 && plain[x - 1] == u'-') --x;
  if (x == 0 || plain[x - 1] != u'x') return false;
  key.assign(plain.substr(0, x - 1));
  count = win::ParseDecimal64(win::Utf16ToUtf8(plain.substr(x)));
  return true;
}

}  // namespace

std::u16string GiftItemKey(std::u16string_view sender, std::u16string_view gift) {
  std::u16string key(sender);
  key += kKeySeparator;
  key += gift;
  return key;
}

Markup GiftItemText(std::u16string_view sender, std::u16string_view gift) {
  return WhoAndHead(sender) + ItemElement(u"#ff9900", gift);
}

// For gift "花" and count 12, the text ends in "花x12", which SplitTrailingCount reads back as key
// "花" and count 12.
Markup GiftItemText(std::u16string_view sender, std::u16string_view gift, int64_t count) {
  std::u16string quantity(gift);
  quantity += u'x';
  AppendDecimal(quantity, count);
  return WhoAndHead(sender) + ItemElement(u"#ff9900", quantity);
}

Markup GiftPanePlaceholderText() {
  return Markup::TrustedLiteral(
      u"<font1 size=\"12\" font=\"微软雅黑\" bold=\"1\" color=\"#f1f1f1\">这里显示你收到的礼物</font1>");
}

std::vector<std::pair<std::u16string, int64_t>> GiftPaneModel::KeysOf(const Markup& text) {
  const std::u16string plain = MarkupPlainText(text.text());
  std::vector<std::pair<std::u16string, int64_t>> keys;
  if (plain.find(kKeySeparator) != std::u16string::npos) {
    // The whole plain text is always a key with count 1, so an item shown without a count can
    // still be matched.
    keys.emplace_back(plain, 1);
    std::u16string key;
    int64_t count = 0;
    if (SplitTrailingCount(plain, key, count)) keys.emplace_back(std::move(key), count);
  }
  return keys;
}

void GiftPaneModel::AppendLocked(Markup text, std::vector<std::pair<std::u16string, int64_t>> keys) {
  Item item{next_sequence_++, std::move(text), {}};
  for (auto& [key, count] : keys) {
    // Hits for a key are appended in sequence order, so the front hit is the oldest item still
    // holding that key.
    key_index_[key].push_back({item.sequence, count});
    item.keys.push_back(std::move(key));
  }
  if (!item.keys.empty()) ++gift_items_;
  items_.push_back(std::move(item));
}

void GiftPaneModel::RemoveLocked(size_t index) {
  const auto position = items_.begin() + static_cast<std::ptrdiff_t>(index);
  for (const auto& key : position->keys) {
    auto found = key_index_.find(key);
    if (found == key_index_.end()) continue;
    auto& hits = found->second;
    // Only this item's hits go; other items sharing the key keep theirs. An emptied key is erased
    // so FindGiftItem finds nothing for it.
    std::erase_if(hits, [&](const KeyHit& hit) { return hit.sequence == position->sequence; });
    if (hits.empty()) key_index_.erase(found);
  }
  if (!position->keys.empty()) --gift_items_;
  items_.erase(position);
}

void GiftPaneModel::TrimLocked() {
  // `i` does not advance after a removal, because erasing moves the next item into position i.
  for (size_t i = 0; gift_items_ > kMaxGiftItems && i < items_.size();) {
    if (items_[i].keys.empty()) {
      ++i;  // the placeholder stays
    } else {
      RemoveLocked(i);
    }
  }
}

void GiftPaneModel::Add(Markup text) {
  auto keys = KeysOf(text);  // outside the lock: the reading is the costly part
  std::lock_guard<std::mutex> guard(lock_);
  AppendLocked(std::move(text), std::move(keys));
  TrimLocked();
}

bool GiftPaneModel::RemoveAt(int64_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  // A negative or too large index is refused without touching the model.
  if (index < 0 || static_cast<uint64_t>(index) >= items_.size()) return false;
  RemoveLocked(static_cast<size_t>(index));
  return true;
}

void GiftPaneModel::Replace(std::optional<size_t> replaced, Markup item) {
  auto keys = KeysOf(item);
  std::lock_guard<std::mutex> guard(lock_);
  // A missing or out-of-range index removes nothing; the new item is still appended.
  if (replaced && *replaced < items_.size()) RemoveLocked(*replaced);
  AppendLocked(std::move(item), std::move(keys));
  TrimLocked();
}

size_t GiftPaneModel::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return items_.size();
}

Markup GiftPaneModel::ItemText(size_t index) const {
  std::lock_guard<std::mutex> guard(lock_);
  return index < items_.size() ? items_[index].text : Markup();
}

std::vector<Markup> GiftPaneModel::Items() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<Markup> texts;
  texts.reserve(items_.size());
  for (const auto& item : items_) texts.push_back(item.text);
  return texts;
}

size_t GiftPaneModel::PositionOf(uint64_t sequence) const {
  // Relies on items_ being sorted by sequence, since erasing keeps that order. The caller holds
  // lock_.
  const auto found = std::lower_bound(
      items_.begin(), items_.end(), sequence,
      [](const Item& item, uint64_t wanted) { return item.sequence < wanted; });
  return static_cast<size_t>(found - items_.begin());
}

std::optional<GiftPaneModel::Match> GiftPaneModel::FindGiftItem(std::u16string_view key) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = key_index_.find(std::u16string(key));
  if (found == key_index_.end() || found->second.empty()) return std::nullopt;
  // The front hit is the oldest matching item; its count is the one stored when the item was
  // added.
  const KeyHit& topmost = found->second.front();
  return Match{PositionOf(topmost.sequence), topmost.count};
}

}  // namespace qr::chat
