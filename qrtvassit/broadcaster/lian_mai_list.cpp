/*
 * Keeps the invitation list, newest first, under lock_. Public methods take the lock once and call
 * the Locked helpers, which expect it to be held, so a find and a change happen in one hold. An
 * item changes only by closing: its state goes from open to closed and its status text is set.
 * Lookups by status text or by open state read those two fields. Indices are positions at the time
 * of the lookup, and every insert at the top shifts them by one.
 */
#include "qrtvassit/broadcaster/lian_mai_list.h"

#include "common/win/decimal.h"

namespace qr::broadcaster {

// Connecting and connected share one colour, and refused and disconnected share a second. Every
// other text, including an empty one, gets the third.
std::u16string_view StatusColour(std::u16string_view status_text) {
  if (status_text == kStatusConnecting || status_text == kStatusConnected) return u"#77f12d";
  if (status_text == kStatusRefused || status_text == kStatusDisconnected) return u"#54575c";
  return u"#b82525";  // expired, cancelled, failed
}

void LianMaiList::InsertInvitation(LianMaiItem item) {
  std::lock_guard guard(lock_);
  // When the list is full, resizing to 49 drops the oldest item, so after the insert there are 50
  // again.
  if (items_.size() >= kCapacity) items_.resize(kCapacity - 1);
  items_.insert(items_.begin(), std::move(item));
}

void LianMaiList::RemoveOldest() {
  std::lock_guard guard(lock_);
  if (!items_.empty()) items_.pop_back();
}

bool LianMaiList::Apply(int kind, const int32_t* index) {
  const int32_t at = index ? *index : -1;
  // A kind outside the enum leaves the switch and returns false. Kinds that name no item ignore
  // `index`.
  switch (static_cast<StateChange>(kind)) {
    case StateChange::kRefused: return SetItemStatus(at, kStatusRefused);
    case StateChange::kExpired: return SetItemStatus(at, kStatusExpired);
    case StateChange::kCancelled: return SetItemStatus(at, kStatusCancelled);
    case StateChange::kExpireAllOpen: return ExpirePending();
    case StateChange::kConnecting: return SetItemStatus(at, kStatusConnecting);
    case StateChange::kFailed: return FinishConnecting(false);
    case StateChange::kConnected: return FinishConnecting(true);
    case StateChange::kDisconnected: return SetItemStatus(at, kStatusDisconnected);
  }
  return false;
}

bool LianMaiList::SetItemStatus(int32_t index, std::u16string_view text) {
  std::lock_guard guard(lock_);
  return SetStatusLocked(index, text);
}

bool LianMaiList::SetStatusLocked(int32_t index, std::u16string_view text) {
  // A Find result of -1 and any past-end index change nothing.
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return false;
  items_[index].state = LianMaiItem::kClosed;
  items_[index].status_text = text;
  return true;
}

bool LianMaiList::ExpirePending() {
  std::lock_guard guard(lock_);
  bool changed = false;
  for (LianMaiItem& item : items_) {
    // Items already closed keep their text.
    if (item.state != LianMaiItem::kOpen) continue;
    item.state = LianMaiItem::kClosed;
    item.status_text = kStatusExpired;
    changed = true;
  }
  return changed;
}

bool LianMaiList::FinishConnecting(bool success) {
  std::lock_guard guard(lock_);
  // With nothing connecting, the search gives -1 and nothing changes; the search and the change
  // share one hold of the lock.
  return SetStatusLocked(FindStatusLocked(kStatusConnecting), success ? kStatusConnected : kStatusFailed);
}

int32_t LianMaiList::FindStatusLocked(std::u16string_view text) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].status_text == text) return static_cast<int32_t>(i);
  return -1;
}

int32_t LianMaiList::FindPendingByUid(int32_t uid) const {
  std::lock_guard guard(lock_);
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].state == LianMaiItem::kOpen && win::ParseDecimal32(items_[i].uid) == uid)
      return static_cast<int32_t>(i);
  return -1;
}

int32_t LianMaiList::FindKeyLocked(std::string_view key) const {
  const int32_t wanted = win::ParseDecimal32(key);
  for (size_t i = 0; i < items_.size(); ++i)
    if (win::ParseDecimal32(items_[i].verify_key) == wanted) return static_cast<int32_t>(i);
  return -1;
}

int32_t LianMaiList::FindByVerifyKey(std::string_view key) const {
  std::lock_guard guard(lock_);
  return FindKeyLocked(key);
}

bool LianMaiList::GetByVerifyKey(std::string_view key, LianMaiItem& item) const {
  std::lock_guard guard(lock_);
  const int32_t index = FindKeyLocked(key);
  if (index < 0) return false;
  // Copied in the same hold as the search, so the window thread cannot change the list between the
  // two.
  item = items_[index];
  return true;
}

int32_t LianMaiList::FindConnected() const {
  std::lock_guard guard(lock_);
  return FindStatusLocked(kStatusConnected);
}

bool LianMaiList::IsConnecting() const {
  std::lock_guard guard(lock_);
  return FindStatusLocked(kStatusConnecting) >= 0;
}

size_t LianMaiList::Count() const {
  std::lock_guard guard(lock_);
  return items_.size();
}

bool LianMaiList::Get(int32_t index, LianMaiItem& item) const {
  std::lock_guard guard(lock_);
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return false;
  item = items_[index];
  return true;
}

std::vector<LianMaiItem> LianMaiList::Items() const {
  std::lock_guard guard(lock_);
  // A copy, so the caller can read it without the lock.
  return items_;
}

}  // namespace qr::broadcaster
