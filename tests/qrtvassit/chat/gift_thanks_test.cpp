/*
 * Runs the gift-thanks path from start to end. A settings file in a scoped home switches thanks
 * on, and a simulator process answers "/chatnew/msg" and journals each request. A ChatWindow
 * supplies the context, and InitGiftThanks opens the ledger at GiftLedgerPath. Gift bodies go
 * through DispatchMessageBody, which shows them and records their counts in the ledger. A
 * GiftThanksWorker then takes pending rows, posts the thanks and settles them. The simulator must
 * start before the worker, the window before any gift or ledger query, and TearDown stops the
 * worker.
 */
#include "qrtvassit/chat/gift_thanks.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "common/win/profile.h"
#include "common/win/tick.h"
#include "qrtvassit/chat/dispatch.h"
#include "qrtvassit/shell/settings_store.h"
#include "tools/platform-sim/sim_process.h"
#include "support/test_env.h"
#include "tests/qrtvassit/chat/chat_window.h"

using namespace qr;

namespace {

using std::chrono::milliseconds;

// One thanks as the simulator saw it: the form's "data" value and the journal time in
// milliseconds.
struct SentThanks {
  std::string text;
  int64_t t_ms;
};

// The count is passed as text, so tests can send counts that are no number. Name, gift and count
// go into the JSON as given, so tests pass only plain values.
std::string GiftBody(const std::string& name, const std::string& gift, const std::string& count) {
  return R"({"code":"300001","gift":{"user":{"name":")" + name + R"("},"gift":{"send_count":")" +
         count + R"(","name":")" + gift + R"("}}})";
}

class GiftThanksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings file must exist before the window or InitGiftThanks reads it.
    qrba::InitSettingsFile(home / "QuorinTool", qrba::kSettingsFileName);
    SetSetting(qrba::key::kIsThink, 1);
  }

  void StartSim(const std::string& chat_answer = "") {
    std::vector<std::string> args;
    // Without an answer the simulator runs with no arguments. With one, an answers file maps
    // "/chatnew/msg" to that answer, such as a status, a body or a delay.
    if (!chat_answer.empty()) {
      qrtest::WriteFileText(home / "answers.json", R"({"/chatnew/msg":)" + chat_answer + "}");
      args = {"--answers", home / "answers.json"};
    }
    sim = std::make_unique<qrtest::SimProcess>(args);
    ASSERT_TRUE(sim->started());
  }

  void MakeWindow(chat::RunMode mode = chat::RunMode::kEmbedded) {
    window = std::make_unique<chattest::ChatWindow>(mode);
    // Reads the thanks setting and opens the ledger. The standalone test shows that this leaves
    // thanks off and the ledger closed in that mode.
    chat::InitGiftThanks(context(), chat::GiftLedgerPath());
  }

  chat::ChatContext& context() { return window->context(); }

  void StartWorker() {
    // The worker shares the window's context, so it sees the same ledger and thanks switch the
    // tests change.
    worker = std::make_unique<chat::GiftThanksWorker>(window->shared_context());
    worker->Start();
  }

  void TearDown() override {
    if (worker) {
      // A worker that does not stop within 5 seconds fails the test.
      EXPECT_TRUE(worker->Stop(std::chrono::seconds(5)));
    }
  }

  static void SetSetting(const char* key, int64_t value) {
    ASSERT_TRUE(win::WriteProfileInt(qrba::SettingsFile(), qrba::kSettingsSection, key, value));
  }

  void Gift(const std::string& name, const std::string& gift, int count) {
    chat::DispatchMessageBody(context(), GiftBody(name, gift, std::to_string(count)));
  }

  std::vector<SentThanks> Sent() {
    std::vector<SentThanks> sent;
    // The journal holds one JSON object per line. Lines that do not parse and requests to other
    // paths are skipped.
    std::istringstream lines(qrtest::ReadFileText(sim->journal_path()));
    Json::CharReaderBuilder builder;
    for (std::string line; std::getline(lines, line);) {
      Json::Value entry;
      std::istringstream in(line);
      if (!Json::parseFromStream(builder, in, &entry, nullptr)) continue;
      if (entry["path"].asString() != "/chatnew/msg") continue;
      // "form" is an array of [name, value] pairs, and only the "data" field is the thanks text.
      for (const auto& pair : entry["form"]) {
        if (pair[0].asString() == "data") sent.push_back({pair[1].asString(), entry["t_ms"].asInt64()});
      }
    }
    return sent;
  }

  std::string Pending(const std::string& user, const std::string& gift) {
    std::string count;
    // The count stays empty when no row matches, as the ledger leaves it for a missing row.
    context().ledger.LookupPendingCount(user, gift, count);
    return count;
  }

  bool LedgerEmpty() {
    chat::GiftLedgerRow row;
    // The ledger counts as empty when the first pending row comes back with no sender.
    context().ledger.TakeFirstPending(row);
    return row.user_name.empty();
  }

  qrtest::ScopedHome home;
  std::unique_ptr<qrtest::SimProcess> sim;
  std::unique_ptr<chattest::ChatWindow> window;
  std::unique_ptr<chat::GiftThanksWorker> worker;
};

TEST_F(GiftThanksTest, GiftsOfOneKindAreThankedInOneMessage) {
  StartSim();
  MakeWindow();
  Gift("A", "花", 3);
  Gift("A", "花", 2);
  // Both gifts land in the same row before the worker runs, so one message thanks 5.
  EXPECT_EQ(Pending("A", "花"), "5");
  StartWorker();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return !Sent().empty() && LedgerEmpty(); }));
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].text, "感謝A送的花x5");
}

TEST_F(GiftThanksTest, GiftArrivingDuringTheSendStaysPendingAndIsThankedNext) {
  // Each answer is held for 1000 ms, so the second gift arrives while the first thanks is still
  // out.
  StartSim(R"({"body":{"code":200},"delay_ms":1000})");
  MakeWindow();
  Gift("A", "花", 5);
  StartWorker();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return Sent().size() == 1u; }));
  Gift("A", "花", 1);  // the simulator still holds its answer
  // The new gift adds to the row being thanked. Settling the 5 that were sent leaves 1, which
  // becomes the second message.
  EXPECT_EQ(Pending("A", "花"), "6");
  ASSERT_TRUE(qrtest::WaitUntil([&] { return Sent().size() == 2u; }, std::chrono::seconds(15)));
  EXPECT_EQ(Sent()[0].text, "感謝A送的花x5");
  EXPECT_EQ(Sent()[1].text, "感謝A送的花x1");
  ASSERT_TRUE(qrtest::WaitUntil([&] { return LedgerEmpty(); }, std::chrono::seconds(5)));
}

// 5033 switches thanks off and on again while a thank-you is under way, and a new gift
// of the same kind arrives: the sent count belongs to the cleared row, not the new one.
TEST_F(GiftThanksTest, SwitchedOffAndOnDuringTheSendTheNewRowIsThankedWhole) {
  StartSim(R"({"body":{"code":200},"delay_ms":1000})");
  MakeWindow();
  Gift("A", "花", 5);
  StartWorker();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return Sent().size() == 1u; }));
  SetSetting(qrba::key::kIsThink, 0);
  // Switching off empties the ledger, as the test below shows. On again, the next gift starts a
  // fresh row of 1, and the thanks of 5 must not be settled against it.
  chat::OnThanksSettingChanged(context());
  SetSetting(qrba::key::kIsThink, 1);
  chat::OnThanksSettingChanged(context());
  Gift("A", "花", 1);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return Sent().size() == 2u; }, std::chrono::seconds(15)));
  EXPECT_EQ(Sent()[0].text, "感謝A送的花x5");
  EXPECT_EQ(Sent()[1].text, "感謝A送的花x1");
  ASSERT_TRUE(qrtest::WaitUntil([&] { return LedgerEmpty(); }, std::chrono::seconds(5)));
}

TEST_F(GiftThanksTest, RowsWithoutASenderLeftByAnOlderVersionDoNotBlockTheOthers) {
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(chat::GiftLedgerPath().c_str(), &db), SQLITE_OK);
    // The table is written by hand, with two sender-less rows ahead of B's, before the window
    // opens the ledger.
    ASSERT_EQ(sqlite3_exec(db,
                           "create table giftlist(UserName varchar(32),GiftName varchar(32),GiftNum INTEGER);"
                           "insert into giftlist values('','花',3);"
                           "insert into giftlist values(NULL,'花',4);"
                           "insert into giftlist values('B','玫瑰',2);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  StartSim();
  MakeWindow();
  StartWorker();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return !Sent().empty() && LedgerEmpty(); }));
  ASSERT_EQ(Sent().size(), 1u);
  // Only B's row is thanked: the rows without a sender were neither sent nor blocked it.
  EXPECT_EQ(Sent()[0].text, "感謝B送的玫瑰x2");
}

TEST_F(GiftThanksTest, CountsThatAreNoPositiveNumberAreShownButNeverThanked) {
  // No simulator is needed: nothing here waits on a send.
  MakeWindow();
  for (const char* count : {"0", "-3", "abc", " 2x"}) {
    chat::DispatchMessageBody(context(), GiftBody("A", "花", count));
  }
  // All four gifts are shown, whatever their count.
  EXPECT_EQ(window->View().size(), 4u);
  EXPECT_EQ(Pending("A", "花"), "2");  // " 2x" reads as 2, like every count
  EXPECT_FALSE(context().ledger.RecordGift("A", "花", 0));
  // The ledger itself refuses non-positive counts.
  EXPECT_FALSE(context().ledger.RecordGift("A", "花", -1));
  EXPECT_EQ(Pending("A", "花"), "2");
}

TEST_F(GiftThanksTest, RefusedThanksAreRetriedWithGrowingPauses) {
  // Every thanks is refused, so the row is never settled and the worker keeps retrying.
  StartSim(R"({"body":{"code":403}})");
  MakeWindow();
  Gift("B", "玫瑰", 2);
  StartWorker();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return Sent().size() >= 5u; }));
  const auto sent = Sent();
  std::vector<int64_t> gaps;
  for (size_t i = 1; i < 5; ++i) gaps.push_back(sent[i].t_ms - sent[i - 1].t_ms);
  // 100, 200, 400, 800 ms plus the time of each request: each pause at least its step
  // (a loaded machine only makes them longer).
  for (size_t i = 0; i < gaps.size(); ++i) EXPECT_GE(gaps[i], (100 << i) - 10) << i;
  // The refused row stays pending with its full count.
  EXPECT_EQ(Pending("B", "玫瑰"), "2");
  EXPECT_EQ(sent[0].text, "感謝B送的玫瑰x2");
}

// A server error is a failed send, whatever page comes with it: the row stays and is
// retried with the back-off until the platform accepts it.
TEST_F(GiftThanksTest, ErrorStatusAnswersKeepTheRowAndAreRetried) {
  // A 500 with an HTML page, and a 503 whose body reads success: the status decides either way.
  const char* answers[] = {
      R"({"http_status":500,"raw":"<html><body>Internal Server Error</body></html>"})",
      R"({"http_status":503,"body":{"code":200}})",
  };
  for (const char* answer : answers) {
    // The worker stops first, so it never runs against a context or a simulator that is already
    // gone.
    if (worker) {
      ASSERT_TRUE(worker->Stop(std::chrono::seconds(5)));
    }
    worker.reset();
    window.reset();
    sim.reset();
    StartSim(answer);
    MakeWindow();
    // The ledger file stays in the same home, so the previous round's row is cleared first.
    context().ledger.ClearLedger();
    Gift("B", "玫瑰", 2);
    StartWorker();
    ASSERT_TRUE(qrtest::WaitUntil([&] { return Sent().size() >= 3u; })) << answer;
    EXPECT_EQ(Pending("B", "玫瑰"), "2") << answer;
    const auto sent = Sent();
    // The second pause has a 200 ms step, so a gap of at least 150 ms shows a back-off.
    EXPECT_GE(sent[2].t_ms - sent[1].t_ms, 150) << answer;  // backing off, not hammering
  }
  // The platform recovers: the row is thanked once and settled.
  ASSERT_TRUE(worker->Stop(std::chrono::seconds(5)));
  worker.reset();
  sim.reset();
  // A new simulator with default answers and a fresh journal, while the window and its ledger
  // stay. A new worker now sends exactly once and settles.
  StartSim();
  StartWorker();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return LedgerEmpty(); }, std::chrono::seconds(15)));
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].text, "感謝B送的玫瑰x2");
}

TEST_F(GiftThanksTest, ThanksOffRecordsAndSendsNothing) {
  SetSetting(qrba::key::kIsThink, 0);
  StartSim();
  MakeWindow();
  // Thanks being off is read when the window starts.
  EXPECT_FALSE(context().thanks_on);
  Gift("A", "花", 3);
  EXPECT_EQ(window->View().size(), 1u);  // shown all the same
  EXPECT_TRUE(LedgerEmpty());
  StartWorker();
  // Nothing may be sent within half a second.
  EXPECT_FALSE(qrtest::WaitUntil([&] { return !Sent().empty(); }, milliseconds(500)));
}

TEST_F(GiftThanksTest, SwitchingOffEmptiesTheLedgerAndOnAgainThanksOnlyNewGifts) {
  MakeWindow();
  Gift("A", "花", 3);
  SetSetting(qrba::key::kIsThink, 0);
  // Switching off clears the pending rows, and gifts that arrive while off are not recorded.
  chat::OnThanksSettingChanged(context());
  EXPECT_FALSE(context().thanks_on);
  EXPECT_TRUE(LedgerEmpty());
  Gift("A", "花", 4);
  EXPECT_TRUE(LedgerEmpty());

  SetSetting(qrba::key::kIsThink, 1);
  win::WriteProfileString(qrba::SettingsFile(), qrba::kSettingsSection, qrba::key::kFrontColor, "#00ff00");
  SetSetting(qrba::key::kFrontSize, 18);
  chat::OnSettingsChanged(context());  // 3033: display copies, then the thanks setting
  EXPECT_TRUE(context().thanks_on);
  EXPECT_EQ(context().Style().font_size, 18);
  EXPECT_EQ(context().Style().font_colour, u"#00ff00");
  Gift("A", "花", 2);
  // Only the gift after switching on again is pending.
  EXPECT_EQ(Pending("A", "花"), "2");

  // A hand-edited file: a quote in the colour and a size of 0 read as the defaults, so
  // lines built afterwards still parse.
  win::WriteProfileString(qrba::SettingsFile(), qrba::kSettingsSection, qrba::key::kFrontColor, "#ff\"00");
  SetSetting(qrba::key::kFrontSize, 0);
  chat::OnSettingsChanged(context());
  // The fallbacks are size 12 and colour "#fdfdfd".
  EXPECT_EQ(context().Style().font_size, 12);
  EXPECT_EQ(context().Style().font_colour, u"#fdfdfd");
}

TEST_F(GiftThanksTest, PendingRowsSurviveAShortRestartOnly) {
  {
    MakeWindow();
    Gift("A", "花", 3);
    window.reset();
  }
  const uint32_t now = win::GetTickCount32();
  // The exit time is a 32-bit tick count. Set 100 s in the past, the pending rows are kept at the
  // next start.
  SetSetting(qrba::key::kExitTime, now - 100 * 1000u);
  MakeWindow();
  EXPECT_EQ(Pending("A", "花"), "3");
  window.reset();

  // 600 s in the past, the ledger is emptied at start.
  SetSetting(qrba::key::kExitTime, win::GetTickCount32() - 600 * 1000u);
  MakeWindow();
  EXPECT_TRUE(LedgerEmpty());

  Gift("A", "花", 1);
  chat::StoreExitTime(context());
  const uint32_t stored = win::ReadProfileInt(qrba::SettingsFile(), qrba::kSettingsSection,
                                              qrba::key::kExitTime, 0);
  // The unsigned difference stays right when the tick count wraps, and it shows the stored time is
  // within one second of now.
  EXPECT_LE(win::GetTickCount32() - stored, 1000u);
  window.reset();
  MakeWindow();
  // Just stored, the exit time is recent, so the new row survives the restart.
  EXPECT_EQ(Pending("A", "花"), "1");
}

TEST_F(GiftThanksTest, StandaloneModeNeverThanks) {
  StartSim();
  MakeWindow(chat::RunMode::kStandalone);
  EXPECT_FALSE(context().thanks_on);
  // In standalone mode the ledger is not even opened.
  EXPECT_FALSE(context().ledger.IsOpen());
  // Even a ledger with a row and the switch forced on send nothing.
  ASSERT_TRUE(context().ledger.Open(chat::GiftLedgerPath()));
  context().ledger.RecordGift("A", "花", 1);
  context().thanks_on = true;
  StartWorker();
  EXPECT_FALSE(qrtest::WaitUntil([&] { return !Sent().empty(); }, milliseconds(500)));
  // The row is still pending: the worker did not send or settle it.
  EXPECT_EQ(Pending("A", "花"), "1");
}

}  // namespace
