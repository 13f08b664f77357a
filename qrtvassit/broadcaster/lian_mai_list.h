// The co-streaming invitation list: the items of "lianmai_list", newest first, at most
// 50, behind a lock of their own. The window thread changes the list (messages 9024 and
// 9025, the accept button); the window thread and the refusal workers look items up.
// No method waits for anything but the list lock, and no caller holds the list lock
// while it waits for the window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qr::broadcaster {

// One invitation. The narrow texts hold exactly what the push message carried.
struct LianMaiItem {
  enum State : int32_t { kOpen = 1, kClosed = 2 };
  int32_t state = kOpen;
  std::string verify_key;
  std::string uid;
  std::string cid;
  std::string avatar_path;  // local picture file (UTF-8 path); empty: no picture
  std::u16string name;
  std::u16string popularity;
  std::u16string status_text;  // shown while closed
};

// The status texts an item can close with.
inline constexpr std::u16string_view kStatusConnecting = u"连麦建立中";
inline constexpr std::u16string_view kStatusConnected = u"连麦成功";
inline constexpr std::u16string_view kStatusRefused = u"已拒绝";
inline constexpr std::u16string_view kStatusDisconnected = u"连麦已断开";
inline constexpr std::u16string_view kStatusExpired = u"请求已失效";
inline constexpr std::u16string_view kStatusCancelled = u"已取消";
inline constexpr std::u16string_view kStatusFailed = u"连麦失败";

// "#rrggbb" of a status text (the colour of "LM_Tip"); the expired colour for a text
// outside the table.
std::u16string_view StatusColour(std::u16string_view status_text);

// The kinds of message 9025.
enum class StateChange : int {
  kRefused = 2,       // index
  kExpired = 3,       // index
  kCancelled = 4,     // index
  kExpireAllOpen = 5,
  kConnecting = 6,    // index
  kFailed = 7,        // the first connecting item
  kConnected = 8,     // the first connecting item
  kDisconnected = 9,  // index
};

class LianMaiList {
 public:
  static constexpr size_t kCapacity = 50;

  // Window thread (9024): the oldest goes when the list is full, then a copy goes on top.
  void InsertInvitation(LianMaiItem item);
  void RemoveOldest();
  // Window thread (9025): true when something changed. Kinds that name an item need
  // `index` (nullptr or out of range changes nothing).
  bool Apply(int kind, const int32_t* index);

  // Closes item `index` with `text`; false when the index is out of range.
  bool SetItemStatus(int32_t index, std::u16string_view text);
  // Every open item becomes "请求已失效".
  bool ExpirePending();
  // The first connecting item becomes "连麦成功" or "连麦失败".
  bool FinishConnecting(bool success);

  // Lookups, any thread. uid and verify key compare as decimal numbers.
  int32_t FindPendingByUid(int32_t uid) const;
  int32_t FindByVerifyKey(std::string_view key) const;
  // A copy of the item FindByVerifyKey finds, in one look; false when there is none.
  bool GetByVerifyKey(std::string_view key, LianMaiItem& item) const;
  int32_t FindConnected() const;
  bool IsConnecting() const;

  size_t Count() const;
  // A copy of item `index`; false when out of range.
  bool Get(int32_t index, LianMaiItem& item) const;
  std::vector<LianMaiItem> Items() const;

 private:
  bool SetStatusLocked(int32_t index, std::u16string_view text);
  int32_t FindStatusLocked(std::u16string_view text) const;
  int32_t FindKeyLocked(std::string_view key) const;

  mutable std::mutex lock_;
  std::vector<LianMaiItem> items_;
};

}  // namespace qr::broadcaster
