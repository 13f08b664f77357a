#include "qrtvassit/chat/gift_ledger.h"

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <variant>

#include "common/win/decimal.h"
#include "common/win/folders.h"
#include "common/win/text.h"

namespace qr::chat {
namespace {

// The table layout is fixed: the file is shared across versions of the program.
constexpr const char* kCreateTable =
    "create table if not exists giftlist(UserName varchar(32),GiftName varchar(32),GiftNum INTEGER)";
constexpr const char* kSelectCount =
    "select GiftNum from giftlist where (UserName=?1 and GiftName=?2);";
constexpr const char* kUpdateCount =
    "update giftlist set GiftNum=?3 where (UserName=?1 and GiftName=?2);";
constexpr const char* kInsertRow = "insert into giftlist(UserName,GiftName,GiftNum) values(?1,?2,?3)";
// Looking a sender's gift up must not scan a table a raid has grown to tens of thousands
// of rows. An index is invisible to other versions of the program sharing the file.
constexpr const char* kCreateIndex =
    "create index if not exists giftlist_sender_gift on giftlist(UserName,GiftName)";
constexpr const char* kSelectFirst =
    "select UserName,GiftName,GiftNum,rowid from giftlist "
    "where UserName is not null and UserName<>'' order by rowid LIMIT 1;";
constexpr const char* kDeleteNameless =
    "delete from giftlist where UserName is null or UserName='';";
constexpr const char* kSelectCountOfRow = "select GiftNum from giftlist where rowid=?1;";
constexpr const char* kUpdateCountOfRow = "update giftlist set GiftNum=?2 where rowid=?1;";
constexpr const char* kDeleteRowById = "delete from giftlist where rowid=?1;";
constexpr const char* kDeleteAll = "delete from giftlist";

using Param = std::variant<std::string_view, int64_t>;

// One use of a prepared statement kept in `prepared` (prepared there on first use),
// reset with its bindings cleared on scope exit. A statement still in use (not the case
// today) gets a fresh one of its own, finalized on scope exit.
class Statement {
 public:
  Statement(std::unordered_map<const char*, sqlite3_stmt*>& prepared, sqlite3* db, const char* sql) {
    sqlite3_stmt*& kept = prepared[sql];
    if (kept == nullptr && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &kept, nullptr) != SQLITE_OK) {
      sqlite3_finalize(kept);
      kept = nullptr;
    }
    if (kept != nullptr && !sqlite3_stmt_busy(kept)) {
      stmt_ = kept;
      return;
    }
    own_ = true;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() {
    if (own_) {
      sqlite3_finalize(stmt_);
    } else {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Bind(std::initializer_list<Param> params) {
    if (stmt_ == nullptr) return false;
    int index = 1;
    for (const Param& param : params) {
      int rc;
      if (const auto* text = std::get_if<std::string_view>(&param)) {
        rc = sqlite3_bind_text(stmt_, index, text->data(), static_cast<int>(text->size()),
                               SQLITE_TRANSIENT);
      } else {
        rc = sqlite3_bind_int64(stmt_, index, std::get<int64_t>(param));
      }
      if (rc != SQLITE_OK) return false;
      ++index;
    }
    return true;
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  bool Run() { return Step() == SQLITE_DONE; }

  std::string ColumnText(int column) {
    const auto* text = sqlite3_column_text(stmt_, column);
    if (text == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  int64_t ColumnInt(int column) { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool own_ = false;
};

bool FitsSqliteLength(std::string_view text) { return text.size() < 0x7fffffffu; }

// A sender or gift name as stored: at most kLedgerNameUnits UTF-16 units (what a thanks
// message shows of it), cut on a character boundary; shorter names stay byte for byte.
std::string StoredName(std::string_view utf8) {
  if (utf8.size() <= kLedgerNameUnits) return std::string(utf8);  // never more units than bytes
  const std::u16string wide = win::Utf8ToUtf16(utf8);
  if (wide.size() <= kLedgerNameUnits) return std::string(utf8);
  return win::Utf16ToUtf8(win::CutUtf16(wide, kLedgerNameUnits));
}

}  // namespace

std::string GiftLedgerPath() {
  const std::string data = win::RoamingAppDataFolder();
  if (data.empty()) return {};  // never a ledger at the file-system root
  const std::string folder = data + "/QuorinTool";
  win::CreateFolders(folder);
  return folder + "/BarrageThink.data";
}

GiftLedger::~GiftLedger() { Close(); }

bool GiftLedger::Open(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  return OpenLocked(path);
}

void GiftLedger::ForgetStatements() {
  for (auto& [sql, stmt] : prepared_) sqlite3_finalize(stmt);
  prepared_.clear();
}

bool GiftLedger::OpenLocked(const std::string& path) {
  if (db_ != nullptr) {
    ForgetStatements();
    sqlite3_close(db_);
    db_ = nullptr;
  }
  if (path.empty()) {  // SQLite would open a private temporary database instead
    last_error_ = "no ledger file";
    return false;
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
  if (rc != SQLITE_OK) {
    last_error_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return false;
  }
  db_ = db;
  // A gift raid writes a row per gift under the dispatcher lock. With the write-ahead log
  // and normal syncing a commit no longer waits for the disk (about 50 per second did),
  // while a crash of the program still loses nothing and power loss cannot corrupt the
  // file. Failures here only cost speed.
  sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  char* error = nullptr;
  if (sqlite3_exec(db_, kCreateTable, nullptr, nullptr, &error) != SQLITE_OK) {
    last_error_ = error ? error : "create table failed";
    sqlite3_free(error);
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // Only speed depends on the index. Rows without a sender name (an older version left
  // some) could never be thanked: they go once here, not on every thanks cycle.
  sqlite3_exec(db_, kCreateIndex, nullptr, nullptr, nullptr);
  sqlite3_exec(db_, kDeleteNameless, nullptr, nullptr, nullptr);
  return true;
}

void GiftLedger::Close() {
  std::lock_guard<std::mutex> guard(lock_);
  ForgetStatements();
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

bool GiftLedger::IsOpen() const {
  std::lock_guard<std::mutex> guard(lock_);
  return db_ != nullptr;
}

bool GiftLedger::Fail(const char* what) {
  last_error_ = what;
  if (db_ != nullptr) {
    last_error_ += ": ";
    last_error_ += sqlite3_errmsg(db_);
  }
  return false;
}

bool GiftLedger::LookupLocked(std::string_view user_name, std::string_view gift_name,
                              std::string& count_text) {
  count_text.clear();
  if (user_name.empty()) return false;
  if (!FitsSqliteLength(user_name) || !FitsSqliteLength(gift_name)) return Fail("name too long");
  const std::string user = StoredName(user_name);
  const std::string gift = StoredName(gift_name);
  Statement select(prepared_, db_, kSelectCount);
  if (!select.Bind({user, gift})) return Fail("select count");
  const int rc = select.Step();
  if (rc == SQLITE_ROW) {
    count_text = select.ColumnText(0);
    return true;
  }
  return rc == SQLITE_DONE ? true : Fail("select count");
}

bool GiftLedger::LookupPendingCount(std::string_view user_name, std::string_view gift_name,
                                    std::string& count_text) {
  std::lock_guard<std::mutex> guard(lock_);
  count_text.clear();
  if (db_ == nullptr) return false;
  return LookupLocked(user_name, gift_name, count_text);
}

bool GiftLedger::RecordGift(std::string_view user_name, std::string_view gift_name, int64_t n) {
  std::lock_guard<std::mutex> guard(lock_);
  if (db_ == nullptr) return false;
  if (n < 1) return Fail("count below 1");
  std::string count_text;
  // A failed look-up (empty sender name included) leaves the ledger alone.
  if (!LookupLocked(user_name, gift_name, count_text)) return false;
  const std::string user = StoredName(user_name);
  const std::string gift = StoredName(gift_name);
  if (!count_text.empty()) {
    Statement update(prepared_, db_, kUpdateCount);
    int64_t total = 0;
    if (__builtin_add_overflow(win::ParseDecimal64(count_text), n, &total)) {
      total = n > 0 ? INT64_MAX : INT64_MIN;
    }
    if (!update.Bind({user, gift, total}) || !update.Run()) return Fail("update count");
    return true;
  }
  Statement insert(prepared_, db_, kInsertRow);
  if (!insert.Bind({user, gift, n}) || !insert.Run()) return Fail("insert row");
  return true;
}

bool GiftLedger::TakeFirstPending(GiftLedgerRow& row) {
  std::lock_guard<std::mutex> guard(lock_);
  row = GiftLedgerRow{};
  if (db_ == nullptr) return false;
  Statement select(prepared_, db_, kSelectFirst);
  const int rc = select.Step();
  if (rc == SQLITE_ROW) {
    row.user_name = select.ColumnText(0);
    row.gift_name = select.ColumnText(1);
    row.count_text = select.ColumnText(2);
    row.count = select.ColumnInt(2);
    row.rowid = select.ColumnInt(3);
    row.generation = generation_;
    return true;
  }
  return rc == SQLITE_DONE ? true : Fail("select first");
}

bool GiftLedger::SettleSent(const GiftLedgerRow& sent) {
  std::lock_guard<std::mutex> guard(lock_);
  if (db_ == nullptr) return false;
  if (sent.generation != generation_) return true;  // cleared since it was taken
  Statement select(prepared_, db_, kSelectCountOfRow);
  if (!select.Bind({sent.rowid})) return Fail("select row");
  const int rc = select.Step();
  if (rc == SQLITE_DONE) return true;  // gone already
  if (rc != SQLITE_ROW) return Fail("select row");
  int64_t remaining = 0;
  if (__builtin_sub_overflow(select.ColumnInt(0), sent.count, &remaining)) remaining = 0;
  if (remaining <= 0) {
    Statement remove(prepared_, db_, kDeleteRowById);
    if (!remove.Bind({sent.rowid}) || !remove.Run()) return Fail("delete row");
    return true;
  }
  Statement update(prepared_, db_, kUpdateCountOfRow);
  if (!update.Bind({sent.rowid, remaining}) || !update.Run()) return Fail("update row");
  return true;
}

bool GiftLedger::ClearLedger() {
  std::lock_guard<std::mutex> guard(lock_);
  if (db_ == nullptr) return false;
  ++generation_;  // rows taken before this are gone, whatever their rowids
  Statement remove(prepared_, db_, kDeleteAll);
  if (!remove.Run()) return Fail("delete all");
  return true;
}

std::string GiftLedger::LastError() const {
  std::lock_guard<std::mutex> guard(lock_);
  return last_error_;
}

}  // namespace qr::chat
