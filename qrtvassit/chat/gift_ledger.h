// Gifts not thanked yet: one row per sender name and gift name in an SQLite file
// that outlives the program. Every value is bound as a statement parameter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace qr::chat {

struct GiftLedgerRow {
  std::string user_name;   // UTF-8 as received
  std::string gift_name;   // UTF-8 as received
  std::string count_text;  // GiftNum as text
  int64_t count = 0;
  // Which row this is: its rowid, in the ledger's generation at the time it was taken
  // (every ClearLedger starts a new one, after which rowids can be reused).
  int64_t rowid = 0;
  uint64_t generation = 0;
};

// Sender and gift names are stored cut to this many UTF-16 units (a thanks message shows
// no more of each); look-ups cut the same way, so a long name still finds its row.
inline constexpr size_t kLedgerNameUnits = 255;

// <roaming application data>/QuorinTool/BarrageThink.data; the folder is created. Empty
// when no data folder is usable (Open then refuses it: no ledger, no thanks).
std::string GiftLedgerPath();

// Every operation returns true when all its statements succeeded, and does nothing
// but return false while the database is not open. A failure keeps its error text
// (LastError) and leaves the data as it was.
class GiftLedger {
 public:
  GiftLedger() = default;
  ~GiftLedger();
  GiftLedger(const GiftLedger&) = delete;
  GiftLedger& operator=(const GiftLedger&) = delete;

  // Opens (creating when missing) the file, the table "giftlist" and its index on sender
  // and gift; removes rows without a sender name (an older version left some).
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const;

  // Adds n to the row of (user, gift), creating the row when there is none. A count
  // below 1 records nothing and returns false.
  bool RecordGift(std::string_view user_name, std::string_view gift_name, int64_t n);
  // The pending count of (user, gift) as text; "" when there is no row. An empty
  // user name runs nothing and returns false.
  bool LookupPendingCount(std::string_view user_name, std::string_view gift_name,
                          std::string& count_text);
  // The oldest row with a sender name (insertion order); the row stays empty when there
  // is none. A nameless row could never be thanked and never blocks the rows behind it.
  bool TakeFirstPending(GiftLedgerRow& row);
  // After the thanks for `sent` went out: subtracts its count from that very row when
  // it still exists (gifts that arrived meanwhile stay pending) and deletes the row
  // when nothing is left. A row cleared meanwhile, or a new row for the same sender
  // and gift, is left alone.
  bool SettleSent(const GiftLedgerRow& sent);
  bool ClearLedger();

  std::string LastError() const;

 private:
  bool OpenLocked(const std::string& path);
  bool LookupLocked(std::string_view user_name, std::string_view gift_name,
                    std::string& count_text);
  bool Fail(const char* what);
  // Finalizes the prepared statements kept for db_.
  void ForgetStatements();

  mutable std::mutex lock_;
  sqlite3* db_ = nullptr;
  // Each statement is prepared once per open database (a gift raid runs two or three
  // per gift); keyed by its text's address.
  std::unordered_map<const char*, sqlite3_stmt*> prepared_;
  uint64_t generation_ = 0;
  std::string last_error_;
};

}  // namespace qr::chat
