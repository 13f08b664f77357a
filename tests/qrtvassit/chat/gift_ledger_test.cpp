#include "qrtvassit/chat/gift_ledger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/test_env.h"

using namespace qr;

namespace {

class GiftLedgerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ledger.Open(dir / "BarrageThink.data")); }

  // Rows in insertion order as "user|gift|count", read by a second connection.
  std::vector<std::string> Rows() {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((dir / "BarrageThink.data").c_str(), &db), SQLITE_OK);
    std::vector<std::string> rows;
    sqlite3_exec(
        db, "select UserName, GiftName, GiftNum from giftlist order by rowid",
        [](void* out, int, char** values, char**) {
          static_cast<std::vector<std::string>*>(out)->push_back(
              std::string(values[0]) + "|" + values[1] + "|" + values[2]);
          return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    return rows;
  }

  qrtest::TempDir dir;
  chat::GiftLedger ledger;
};

TEST_F(GiftLedgerTest, SumsPerUserAndGift) {
  EXPECT_TRUE(ledger.RecordGift("A", "花", 3));
  EXPECT_TRUE(ledger.RecordGift("A", "花", 2));
  EXPECT_TRUE(ledger.RecordGift("A", "玫瑰", 1));
  EXPECT_TRUE(ledger.RecordGift("B", "花", 4));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A|花|5", "A|玫瑰|1", "B|花|4"}));
}

TEST_F(GiftLedgerTest, NamesWithQuotesAndAnyLengthAreData) {
  const std::string quoted = "O'Brien\"); drop table giftlist; --";
  const std::string long_name(5000, 'n');
  EXPECT_TRUE(ledger.RecordGift(quoted, "it's", 1));
  EXPECT_TRUE(ledger.RecordGift(quoted, "it's", 1));
  EXPECT_TRUE(ledger.RecordGift(long_name, "花", 7));
  std::string count;
  EXPECT_TRUE(ledger.LookupPendingCount(quoted, "it's", count));
  EXPECT_EQ(count, "2");
  EXPECT_TRUE(ledger.LookupPendingCount(long_name, "花", count));
  EXPECT_EQ(count, "7");
  EXPECT_EQ(Rows().size(), 2u);
}

// Names are stored cut to what a thanks message shows, on a character boundary; the
// same cut on look-up keeps one row per (cut) sender and gift.
TEST_F(GiftLedgerTest, LongNamesAreStoredCut) {
  std::string wide_name;
  for (int i = 0; i < 300; ++i) wide_name += "花";  // 300 units, 900 bytes
  const std::string ascii_name(5000, 'n');
  const std::string exactly = std::string(254, 'e') + "😀";  // 256 units: the emoji would straddle the cut
  EXPECT_TRUE(ledger.RecordGift(wide_name, ascii_name, 2));
  EXPECT_TRUE(ledger.RecordGift(wide_name, ascii_name, 3));
  EXPECT_TRUE(ledger.RecordGift(exactly, "花", 1));
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  std::string cut_wide;
  for (int i = 0; i < 255; ++i) cut_wide += "花";
  EXPECT_EQ(rows[0], cut_wide + "|" + std::string(255, 'n') + "|5");
  EXPECT_EQ(rows[1], std::string(254, 'e') + "|花|1");
  std::string count;
  EXPECT_TRUE(ledger.LookupPendingCount(wide_name, ascii_name, count));
  EXPECT_EQ(count, "5");
}

// A raid grows the table to tens of thousands of rows: a sender's gift is found through
// the index, never by scanning the table.
TEST_F(GiftLedgerTest, SenderAndGiftLookUpUsesAnIndex) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "BarrageThink.data").c_str(), &db), SQLITE_OK);
  std::string plan;
  sqlite3_exec(
      db, "explain query plan select GiftNum from giftlist where (UserName='A' and GiftName='花')",
      [](void* out, int n, char** values, char**) {
        *static_cast<std::string*>(out) += values[n - 1];
        return 0;
      },
      &plan, nullptr);
  sqlite3_close(db);
  EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << plan;
}

// Rows without a sender (an older version left some) go when the ledger opens; one that
// appears later is passed over, never blocking the rows behind it.
TEST_F(GiftLedgerTest, NamelessRowsGoAtOpenAndNeverBlockTheOthers) {
  ledger.Close();
  const auto exec = [&](const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "BarrageThink.data").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  exec("insert into giftlist values('','花',3); insert into giftlist values(NULL,'花',4);");
  ASSERT_TRUE(ledger.Open(dir / "BarrageThink.data"));
  EXPECT_TRUE(Rows().empty());
  exec("insert into giftlist values('','花',5);");
  ledger.RecordGift("B", "玫瑰", 2);
  chat::GiftLedgerRow row;
  ASSERT_TRUE(ledger.TakeFirstPending(row));
  EXPECT_EQ(row.user_name, "B");
  EXPECT_TRUE(ledger.SettleSent(row));
  ASSERT_TRUE(ledger.TakeFirstPending(row));
  EXPECT_EQ(row.user_name, "");
}

TEST_F(GiftLedgerTest, LookupOfMissingRowIsEmptyAndEmptyUserRunsNothing) {
  std::string count = "stale";
  EXPECT_TRUE(ledger.LookupPendingCount("nobody", "花", count));
  EXPECT_EQ(count, "");
  EXPECT_FALSE(ledger.LookupPendingCount("", "花", count));
  EXPECT_FALSE(ledger.RecordGift("", "花", 1));
  EXPECT_TRUE(Rows().empty());
}

TEST_F(GiftLedgerTest, TakesInInsertionOrderAndSettles) {
  ledger.RecordGift("Z", "花", 1);
  ledger.RecordGift("A", "花", 2);
  chat::GiftLedgerRow row;
  ASSERT_TRUE(ledger.TakeFirstPending(row));
  EXPECT_EQ(row.user_name, "Z");
  EXPECT_EQ(row.count_text, "1");
  EXPECT_TRUE(ledger.SettleSent(row));  // all of it thanked: the row goes
  ASSERT_TRUE(ledger.TakeFirstPending(row));
  EXPECT_EQ(row.user_name, "A");
  EXPECT_EQ(row.gift_name, "花");
  EXPECT_EQ(row.count, 2);
  ledger.RecordGift("A", "花", 1);  // arrives while the thanks for 2 is out
  EXPECT_TRUE(ledger.SettleSent(row));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A|花|1"}));
  EXPECT_TRUE(ledger.ClearLedger());
  ASSERT_TRUE(ledger.TakeFirstPending(row));
  EXPECT_EQ(row.user_name, "");
}

TEST_F(GiftLedgerTest, RowsSurviveReopenAndTheTableKeepsItsLayout) {
  ledger.RecordGift("A", "花", 9);
  ledger.Close();
  EXPECT_FALSE(ledger.RecordGift("A", "花", 1));
  ASSERT_TRUE(ledger.Open(dir / "BarrageThink.data"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A|花|9"}));

  sqlite3* db = nullptr;
  sqlite3_open((dir / "BarrageThink.data").c_str(), &db);
  std::string sql;
  sqlite3_exec(
      db, "select sql from sqlite_master where name='giftlist'",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0];
        return 0;
      },
      &sql, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(sql,
            "CREATE TABLE giftlist(UserName varchar(32),GiftName varchar(32),GiftNum INTEGER)");
}

TEST(GiftLedger, UnopenedOrUnopenableLedgerDoesNothing) {
  qrtest::TempDir dir;
  chat::GiftLedger ledger;
  EXPECT_FALSE(ledger.RecordGift("A", "花", 1));
  chat::GiftLedgerRow row;
  EXPECT_FALSE(ledger.TakeFirstPending(row));
  EXPECT_FALSE(ledger.ClearLedger());
  EXPECT_FALSE(ledger.Open(dir / "missing-folder/BarrageThink.data"));
  EXPECT_FALSE(ledger.LastError().empty());
  EXPECT_FALSE(ledger.IsOpen());
}

TEST(GiftLedger, DefaultPathLiesInTheDataFolder) {
  qrtest::ScopedHome home;
  const std::string path = chat::GiftLedgerPath();
  EXPECT_EQ(path, home / ".local/share/QuorinTool/BarrageThink.data");
  chat::GiftLedger ledger;
  EXPECT_TRUE(ledger.Open(path));
}

// No home and a temp folder that is a file: no path is formed at the root, and the ledger
// stays closed instead of opening "/QuorinTool/BarrageThink.data" or a temporary database.
TEST(GiftLedger, NoUsableDataFolderMeansNoLedger) {
  qrtest::ScopedNoDataFolder no_data_folder;
  EXPECT_EQ(chat::GiftLedgerPath(), "");
  chat::GiftLedger ledger;
  EXPECT_FALSE(ledger.Open(chat::GiftLedgerPath()));
  EXPECT_FALSE(ledger.IsOpen());
  EXPECT_FALSE(ledger.RecordGift("A", "花", 1));
}

}  // namespace
