// The co-streaming and PK push handlers as the dispatcher runs them: a stand-in barrage
// window applies 9024/9025 to the list and records the PK messages, a window of this
// process plays the broadcaster program's main window, and the real platform-sim
// answers the requests and serves the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/win/message_loop.h"
#include "common/win/profile.h"
#include "common/win/text.h"
#include "qrtvassit/broadcaster/avatar_file.h"
#include "qrtvassit/broadcaster/co_streaming_messages.h"
#include "qrtvassit/broadcaster/co_streaming_pk.h"
#include "qrtvassit/broadcaster/pk_restore.h"
#include "qrtvassit/broadcaster/pk_workers.h"
#include "qrtvassit/chat/dispatch.h"
#include "qrtvassit/chat/markup_text.h"
#include "qrtvassit/shell/settings_store.h"
#include "support/test_env.h"
#include "tests/qrtvassit/chat/chat_window.h"
#include "tools/platform-sim/sim_process.h"

using namespace qr;
using namespace qr::broadcaster;
using namespace std::chrono_literals;

namespace {

// Converts the UTF-16 text the list, notices and PK state hold into UTF-8, so that the
// expectations can be written as plain string literals.
std::string U8(std::u16string_view text) { return win::Utf16ToUtf8(text); }

// A window of this process in the broadcaster program's place: records what is posted.
class BroadcasterWindow {
 public:
  // The window is created inside thread_.Invoke, on the loop thread that pumps its messages. The
  // destructor unregisters it on that same thread, while thread_ is still alive because members
  // are destroyed only after the destructor body runs.
  BroadcasterWindow() {
    thread_.Invoke([this] {
      win::WindowDefinition definition;
      definition.class_name = "OBSWindowClass";
      definition.title = "QuorinToolWnd";
      definition.dispatcher = thread_.loop();
      definition.handler = [this](uint32_t msg, win::WPARAM wparam, win::LPARAM) -> win::LRESULT {
        // Only application-defined messages at or above WM_USER are recorded, so system traffic
        // never shows up in Posts or Count.
        if (msg < win::WM_USER) return 0;
        std::lock_guard guard(lock_);
        posts_.emplace_back(msg, wparam);
        return 0;
      };
      hwnd_ = win::RegisterWindow(std::move(definition));
    });
  }
  ~BroadcasterWindow() {
    thread_.Invoke([this] { win::UnregisterWindow(hwnd_); });
  }
  // Returns a copy taken under lock_, because the handler appends on the loop thread while the
  // test thread reads.
  std::vector<std::pair<uint32_t, win::WPARAM>> Posts() {
    std::lock_guard guard(lock_);
    return posts_;
  }
  int Count(uint32_t msg, win::WPARAM wparam) {
    int n = 0;
    // The comparison adds 1 for each post whose message and wparam both match, and 0 otherwise.
    for (const auto& p : Posts()) n += p.first == msg && p.second == wparam;
    return n;
  }
  // Posts travel through the window's queue: wait for `n` of a kind.
  bool WaitFor(uint32_t msg, win::WPARAM wparam, int n = 1) {
    return qrtest::WaitUntil([&] { return Count(msg, wparam) >= n; });
  }

 private:
  win::MessageLoopThread thread_;
  win::HWND hwnd_ = 0;
  std::mutex lock_;
  std::vector<std::pair<uint32_t, win::WPARAM>> posts_;
};

class CoStreamingTest : public ::testing::Test {
 protected:
  // Runs after every member is built in declaration order, so home_ already exists when the
  // settings file is placed under its data directory.
  CoStreamingTest() {
    qrba::InitSettingsFile(home_ / "data", qrba::kSettingsFileName);
    // The uid 702 written here is the one the refusal requests must carry as "uid".
    win::WriteProfileString(qrba::SettingsFile(), qrba::kSettingsSection, qrba::key::kUid, "702");
    // The owner name set here is what PK state later reports as own_name once a PK begins.
    window_.room.set_owner_name(u"主播小Q");
    win::SetWindowVisible(window_.hwnd(), true);
    // The context gets both a shared owner and a raw pointer to the same handler. The owner keeps
    // the handler alive for as long as the context may use the pointer.
    handler_ = std::make_shared<CoStreamingPk>(list_, pk_, home_ / "data");
    window_.context().co_streaming_owner = handler_;
    window_.context().co_streaming = handler_.get();
    // Plays the barrage window. It records every message under lock_ for Received, and it applies
    // the invitation and state messages to list_ the way the real window would. PK invitations and
    // results are kept for the tests to inspect.
    window_.SetOtherHandler([this](uint32_t msg, win::WPARAM wparam, win::LPARAM lparam) -> win::LRESULT {
      std::lock_guard guard(lock_);
      messages_.emplace_back(msg, wparam);
      if (msg == qrba::kMsgCoStreamingInvite) list_->InsertInvitation(*InvitationMessage::Read(lparam));
      if (msg == qrba::kMsgCoStreamingState) list_->Apply(static_cast<int>(wparam), StateChangeMessage::Read(lparam));
      if (msg == qrba::kMsgPkInvite) invitations_.push_back(*PkInvitationMessage::Take(lparam));
      if (msg == qrba::kMsgPkResult) results_.push_back(U8(*PkResultMessage::Take(lparam)));
      return 0;
    });
  }

  // As the dispatcher's worker runs it.
  void Body(const std::string& body) { chat::DispatchMessageBody(window_.context(), body); }

  // Strips the markup from each line in the chat view, oldest first, leaving only the text a
  // viewer reads.
  std::vector<std::string> Notices() {
    std::vector<std::string> plain;
    for (const std::u16string& line : window_.View()) plain.push_back(U8(chat::MarkupPlainText(line)));
    return plain;
  }
  // Reads the status texts in list order, which is newest first, with an empty text for an open
  // entry.
  std::vector<std::string> Statuses() {
    std::vector<std::string> statuses;
    for (const LianMaiItem& item : list_->Items()) statuses.push_back(U8(item.status_text));
    return statuses;
  }
  int Received(uint32_t msg) {
    std::lock_guard guard(lock_);
    int n = 0;
    for (const auto& m : messages_) n += m.first == msg;
    return n;
  }
  bool WaitReceived(uint32_t msg, int n = 1) {
    return qrtest::WaitUntil([&] { return Received(msg) >= n; });
  }

  qrtest::ScopedHome home_;
  chattest::ChatWindow window_;
  BroadcasterWindow broadcaster_;
  std::shared_ptr<LianMaiList> list_ = std::make_shared<LianMaiList>();
  std::shared_ptr<PkState> pk_ = std::make_shared<PkState>();
  std::shared_ptr<CoStreamingPk> handler_;
  std::mutex lock_;
  std::vector<std::pair<uint32_t, win::WPARAM>> messages_;
  std::vector<PKInvitation> invitations_;
  std::vector<std::string> results_;
};

// Builds a 600001 invitation body. The channel cid is "5" followed by the uid, and the name is
// "主播" followed by the uid. For example, uid "3" gives cid "53" and name "主播3".
std::string Invite(const std::string& uid, const std::string& key, const std::string& views = "9999",
                   const std::string& avatar = "") {
  return R"({"code":"600001","conMic":{"conMic":{"micType":"10000","verifyKey":")" + key +
         R"("},"channel":{"cid":"5)" + uid + R"(","views":")" + views + R"("},"user":{"uid":")" + uid +
         R"(","name":"主播)" + uid + R"(","avatar":")" + avatar + R"("}}})";
}

// The extra text goes after the inner conMic object, so a fragment such as ,"user":{...} becomes a
// sibling of that object inside the outer conMic.
std::string ConMic(const std::string& code, const std::string& type, const std::string& extra = "") {
  return R"({"code":")" + code + R"(","conMic":{"conMic":{"micType":")" + type + R"("})" + extra + "}}";
}

// Each constant is named by its own value, so the tests read as the raw message numbers posted to
// the broadcaster window.
constexpr uint32_t k41031 = 41031, k41033 = 41033, k41037 = 41037, k41038 = 41038, k7024 = 7024;

// Three invitations arrive in order 1, 2, 3, so uid 3 is first in the list. Popularity is shown as
// 万 with two decimals from 10000 up. For example, 123456 becomes 12.3456, which prints as 12.35万,
// and 10000 prints as 1.00万. Below 10000 the number stays as it is, so 9999 prints as 9999.
TEST_F(CoStreamingTest, InvitationsListNewestFirstWithPopularityAndNotice) {
  Body(Invite("1", "101", "9999"));
  Body(Invite("2", "102", "10000"));
  Body(Invite("3", "103", "123456"));
  const std::vector<LianMaiItem> items = list_->Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].uid, "3");
  EXPECT_EQ(items[0].cid, "53");
  EXPECT_EQ(items[0].verify_key, "103");
  EXPECT_EQ(U8(items[0].name), "主播3");
  EXPECT_EQ(U8(items[0].popularity), "12.35万");
  EXPECT_EQ(U8(items[1].popularity), "1.00万");
  EXPECT_EQ(U8(items[2].popularity), "9999");
  const std::vector<std::string> notices = Notices();
  ASSERT_EQ(notices.size(), 3u);
  // Notices are in arrival order, so the first one names the oldest inviter, uid 1.
  EXPECT_EQ(notices[0], "动态：主播1向你发起连麦请求，请在连麦请求列表中处理。");

  // The 51st pushes out the oldest.
  for (int i = 4; i <= 51; ++i) Body(Invite(std::to_string(i), std::to_string(100 + i)));
  ASSERT_EQ(list_->Count(), 50u);
  EXPECT_EQ(list_->Items().back().uid, "2");
  EXPECT_EQ(broadcaster_.Count(k41038, 0), 0);  // the window is visible
}

TEST_F(CoStreamingTest, SameInviterWithdrawalAndInvitationsWhileConnecting) {
  Body(Invite("7", "1"));
  Body(Invite("7", "2"));  // the older one from uid 7 is cancelled
  // A second invitation from the same uid cancels the older entry, which sits at index 1 since the
  // list is newest first.
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"", "已取消"}));
  Body(R"({"code":"600001","conMic":{"conMic":{"micType":"10001","isCancel":"0"},"user":{"uid":"7"}}})");
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"", "已取消"}));  // isCancel 0: nothing
  Body(R"({"code":"600001","conMic":{"conMic":{"micType":"10001","isCancel":"1"},"user":{"uid":"7"}}})");
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"已取消", "已取消"}));

  Body(Invite("8", "3"));
  // Once an entry is connecting, a new invitation is neither listed nor announced.
  list_->SetItemStatus(0, kStatusConnecting);  // accepted by the streamer
  const size_t lines = window_.View().size();
  Body(Invite("9", "4"));
  EXPECT_EQ(list_->Count(), 3u);  // dropped
  EXPECT_EQ(window_.View().size(), lines);  // and no notice

  // Without a uid: nobody named, and an open entry whose uid reads 0 is cancelled.
  list_->FinishConnecting(true);
  // The first uid-less invitation (key 5) is listed with its uid read as 0. The second (key 6)
  // then cancels it as a same-uid repeat, so index 1 shows 已取消.
  Body(R"({"code":"600001","conMic":{"conMic":{"micType":"10000","verifyKey":"5"},"user":{}}})");
  Body(R"({"code":"600001","conMic":{"conMic":{"micType":"10000","verifyKey":"6"},"user":{}}})");
  EXPECT_EQ(Statuses()[0], "");
  EXPECT_EQ(Statuses()[1], "已取消");
  EXPECT_EQ(Notices().back(), "动态：向你发起连麦请求，请在连麦请求列表中处理。");
}

TEST_F(CoStreamingTest, ConnectionsRefusalsAndTheHiddenWindowNotice) {
  // With the chat window hidden, invitations also post 41038 to the broadcaster window, but only
  // once, as the final check confirms.
  win::SetWindowVisible(window_.hwnd(), false);
  Body(Invite("1", "11"));
  Body(Invite("2", "12"));
  ASSERT_TRUE(broadcaster_.WaitFor(k41038, 0));

  // micType 20001 is the refusal case: it posts 41037 with wparam 1 and adds the refusal notice.
  Body(ConMic("600001", "20001"));
  ASSERT_TRUE(broadcaster_.WaitFor(k41037, 1));
  EXPECT_EQ(Notices().back(), "动态：对方拒绝了你的连麦请求");

  // Establishing a connection posts 41031 with wparam 1, names the partner from user.name, and
  // marks every open entry as expired.
  Body(ConMic("400003", "20000", R"(,"user":{"name":"阿花"})"));
  ASSERT_TRUE(broadcaster_.WaitFor(k41031, 1));
  EXPECT_EQ(Notices().back(), "动态：阿花已与你建立连麦，和TA聊得开心！");
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"请求已失效", "请求已失效"}));

  // The connection ends: another room's end is reported, the own room's is not; the
  // connected entry shows the end and the PK pane is told to go.
  Body(Invite("3", "13"));
  list_->SetItemStatus(0, kStatusConnected);
  // An end in cid 456 marks the connected entry and tells the PK pane to go, but posts nothing to
  // the broadcaster window. An end in cid 999 also posts 41033.
  Body(ConMic("400003", "20002", R"(,"channel":{"cid":"456"})"));  // 456: the joined room
  EXPECT_EQ(Statuses()[0], "连麦已断开");
  EXPECT_EQ(Received(qrba::kMsgPkEnd), 1);
  Body(ConMic("400003", "20002", R"(,"channel":{"cid":"999"})"));
  ASSERT_TRUE(broadcaster_.WaitFor(k41033, 0));
  EXPECT_EQ(Received(qrba::kMsgPkEnd), 2);
  EXPECT_EQ(broadcaster_.Count(k41033, 0), 1);
  EXPECT_EQ(broadcaster_.Count(k41038, 0), 1);  // once, however many arrived hidden
}

TEST_F(CoStreamingTest, PkInvitationWithdrawalAndRefusedOwnInvitation) {
  // The tip is built from time in minutes, type 3 and giftname. The second invitation has no time,
  // so its tip stays empty.
  Body(R"({"code":"600002","conMicPK":{"conMic":{"micType":"30000","pk_order":"pk-1","time":"5","type":"3",)"
       R"("giftname":"玫瑰","main_cid":"1","sub_cid":"2"},"user":{"uid":"31","name":"对手"}}})");
  Body(R"({"code":"600002","conMicPK":{"conMic":{"micType":"30000","type":"3"},"user":{"uid":"32"}}})");
  ASSERT_TRUE(WaitReceived(qrba::kMsgPkInvite, 2));
  {
    std::lock_guard guard(lock_);
    EXPECT_EQ(U8(invitations_[0].tip), "向你发起时长为5分钟的单一礼物玫瑰PK。");
    EXPECT_EQ(invitations_[0].uid, "31");
    EXPECT_EQ(invitations_[0].pk_order, "pk-1");
    EXPECT_EQ(U8(invitations_[0].name), "对手");
    EXPECT_EQ(invitations_[1].tip, u"");  // no time: no tip
  }

  // A withdrawal closes the dialog window found by its title.
  win::MessageLoopThread dialog_thread;
  std::atomic<int> closes{0};
  win::HWND dialog = 0;
  dialog_thread.Invoke([&] {
    win::WindowDefinition definition;
    definition.class_name = "RERozivud";
    definition.title = "PKWindow";
    definition.dispatcher = dialog_thread.loop();
    definition.handler = [&](uint32_t msg, win::WPARAM, win::LPARAM) -> win::LRESULT {
      closes += msg == win::WM_CLOSE;
      return 0;
    };
    dialog = win::RegisterWindow(std::move(definition));
  });
  Body(R"({"code":"600002","conMicPK":{"conMic":{"micType":"30001"}}})");
  EXPECT_TRUE(qrtest::WaitUntil([&] { return closes.load() == 1; }));
  dialog_thread.Invoke([&] { win::UnregisterWindow(dialog); });

  const size_t lines = window_.View().size();
  // Response 1 to the streamer's own PK invitation leaves the chat view unchanged. Response -1
  // posts 7024 with wparam 9 once and adds the refusal notice.
  Body(R"({"code":"600002","conMicPK":{"conMic":{"micType":"40001","response":"1"}}})");
  EXPECT_EQ(window_.View().size(), lines);
  Body(R"({"code":"600002","conMicPK":{"conMic":{"micType":"40001","response":"-1"}}})");
  ASSERT_TRUE(broadcaster_.WaitFor(k7024, 9));
  EXPECT_EQ(Notices().back(), "动态：对方拒绝了你的PK");
  EXPECT_EQ(broadcaster_.Count(k7024, 9), 1);
}

TEST_F(CoStreamingTest, PkStartScoresResultAndEnd) {
  // Response 0 starts nothing. Only response 1 fills PkState and sends the start message, then
  // posts 7024 with wparam 10.
  Body(R"({"code":"400004","conMicPK":{"anchorPK":{"micType":"40000","response":"0","time":"300"}}})");
  EXPECT_EQ(Received(qrba::kMsgPkStart), 0);
  Body(R"({"code":"400004","conMicPK":{"anchorPK":{"micType":"40000","response":"1","time":"300",)"
       R"("other_cid":"789","pk_order":"pk-7"},"user":{"name":"对手","uid":"5"}}})");
  EXPECT_EQ(Received(qrba::kMsgPkStart), 1);
  ASSERT_TRUE(broadcaster_.WaitFor(k7024, 10));
  EXPECT_EQ(Notices().back(), "动态：即将开始PK，请注意下方的倒计时");
  PkFields fields = pk_->Snapshot();
  EXPECT_EQ(fields.pk_seconds, 300);
  EXPECT_EQ(U8(fields.own_name), "主播小Q");
  EXPECT_EQ(U8(fields.opponent_name), "对手");
  EXPECT_EQ(fields.order_id, "pk-7");
  EXPECT_EQ(fields.opponent_room, "789");
  EXPECT_EQ(U8(fields.own_score), "0");

  // cid 456 scores for the own side and other_cid 789 for the opponent, so fans 12345 shows as
  // 1.23万. The body with a numeric cid sends no scores message, which leaves exactly two.
  Body(R"({"code":"400005","conMicPKGift":{"giftPK":{"cid":"456","fans":"9999"}}})");
  Body(R"({"code":"400005","conMicPKGift":{"giftPK":{"cid":"789","fans":"12345"}}})");
  Body(R"({"code":"400005","conMicPKGift":{"giftPK":{"cid":456,"fans":"1"}}})");  // cid no text: ignored
  ASSERT_TRUE(WaitReceived(qrba::kMsgPkScores, 2));
  fields = pk_->Snapshot();
  EXPECT_EQ(U8(fields.own_score), "9999");
  EXPECT_EQ(U8(fields.opponent_score), "1.23万");

  // Main side draw, then sub side win; the punishment length is stored as it came.
  Body(R"({"code":"400006","conMicPKClose":{"giftPKClose":{"main_cid":"456","sub_cid":"789",)"
       R"("main_score":"5","sub_score":"5","punishTime":"120"}}})");
  Body(R"({"code":"400006","conMicPKClose":{"giftPKClose":{"main_cid":"789","main_score":"3","sub_score":"8",)"
       R"("punishTime":"-4"}}})");
  ASSERT_TRUE(WaitReceived(qrba::kMsgPkResult, 2));
  {
    std::lock_guard guard(lock_);
    EXPECT_EQ(results_, (std::vector<std::string>{"我的天，这是一场平局！", "恭喜你,你赢了本次PK"}));
  }
  // The second result's punishTime of -4 replaced the earlier 120, and a negative length is stored
  // as 0.
  EXPECT_EQ(pk_->Snapshot().punish_seconds, 0);  // a negative length counts as none

  // Both end values send the end message, but only end "1" also posts 7024 with wparam 11.
  Body(R"({"code":"400007","conMicPKPunishClose":{"pushPKPunish":{"end":"0"}}})");
  EXPECT_EQ(Received(qrba::kMsgPkEnd), 1);
  Body(R"({"code":"400007","conMicPKPunishClose":{"pushPKPunish":{"end":"1"}}})");
  EXPECT_EQ(Received(qrba::kMsgPkEnd), 2);
  ASSERT_TRUE(broadcaster_.WaitFor(k7024, 11));
  EXPECT_EQ(broadcaster_.Count(k7024, 11), 1);
}

// Bodies of the wrong shape: members of other types, missing objects, absurd numbers.
// Nothing crashes, lengths that are no numbers count as 0, and a cid that is no text
// leaves the scores alone.
TEST_F(CoStreamingTest, BodiesOfTheWrongShapeChangeNothingOrReadAsDefaults) {
  // Each body puts a wrong type or an empty container where an object, string or number is
  // expected.
  const char* bodies[] = {
      R"({"code":"600001","conMic":[]})",
      R"({"code":"600001","conMic":{"conMic":"10000","user":{"uid":{"a":1},"name":[1,2]}}})",
      R"({"code":"600001","conMic":{"conMic":{"micType":10000,"verifyKey":{}},"channel":{"views":"-5"},"user":{"uid":7}}})",
      R"({"code":"400003","conMic":{"conMic":{"micType":["20002"]}}})",
      R"({"code":"600002","conMicPK":{"conMic":{"micType":"30000","time":{},"type":[]},"user":{"name":null}}})",
      R"({"code":"400004","conMicPK":{"anchorPK":{"micType":"40000","response":"1","time":"forever"}}})",
      R"({"code":"400005","conMicPKGift":{"giftPK":{"cid":["123"],"fans":"99999999999999999999"}}})",
      R"({"code":"400006","conMicPKClose":{"giftPKClose":{"punishTime":"-2147483648","main_score":"x"}}})",
      R"({"code":"400007","conMicPKPunishClose":[]})",
  };
  // Every body is dispatched in turn. The test then waits for the PK invitation and result
  // messages, which still arrive from the 30000 and 400006 bodies despite their wrong field types.
  for (const char* body : bodies) Body(body);
  ASSERT_TRUE(WaitReceived(qrba::kMsgPkInvite));
  ASSERT_TRUE(WaitReceived(qrba::kMsgPkResult));
  // The invitation with a numeric micType and uid still lists: numbers read as their text.
  ASSERT_EQ(list_->Count(), 1u);
  EXPECT_EQ(list_->Items()[0].uid, "7");
  EXPECT_EQ(U8(list_->Items()[0].popularity), "0");
  const PkFields fields = pk_->Snapshot();
  EXPECT_EQ(fields.pk_seconds, 0);      // "forever" is no number
  EXPECT_EQ(fields.punish_seconds, 0);  // nor is a negative length
  EXPECT_EQ(U8(fields.own_score), "0");
  EXPECT_EQ(U8(fields.opponent_score), "0");
  // Exactly one start comes from the 400004 body, and exactly one end message is sent across the
  // whole batch.
  EXPECT_EQ(Received(qrba::kMsgPkStart), 1);
  EXPECT_EQ(Received(qrba::kMsgPkEnd), 1);
}

// The refusal worker against platform-sim: status 1 refuses, 0 or none expires, no JSON
// leaves the entry open; the request is signed and names the entry.
TEST_F(CoStreamingTest, RefusalAnswersDecideTheEntry) {
  qrtest::TempDir files;
  const std::string answers = files / "answers.json";
  // The simulator picks its answer by verify_key: status 1, status 0, no status at all, and a
  // non-JSON page.
  qrtest::WriteFileText(answers, R"({"/connectmic/respondCon":[
      {"when":{"verify_key":"21"},"body":{"status":1,"message":"ok"}},
      {"when":{"verify_key":"22"},"body":{"status":0}},
      {"when":{"verify_key":"23"},"body":{"message":"no status"}},
      {"when":{"verify_key":"24"},"raw":"<html>busy</html>"}]})");
  qrtest::SimProcess sim({"--answers", answers});
  ASSERT_TRUE(sim.started());
  for (int key = 21; key <= 24; ++key) Body(Invite(std::to_string(key - 20), std::to_string(key)));
  // Each refusal worker returns at once and answers through the state message, so the journal and
  // Received are polled.
  for (const char* key : {"21", "22", "23", "24"}) ASSERT_TRUE(StartRefusal(window_.shared_context(), list_, key));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return sim.CountJournal("respondCon") == 4; }));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return Received(qrba::kMsgCoStreamingState) >= 3; }));
  // A predicate that never holds makes this a plain 200 ms wait, giving the non-JSON answer time
  // to show that it posts nothing.
  qrtest::WaitUntil([] { return false; }, 200ms);  // the fourth must not change anything
  // Top down: keys 24, 23, 22, 21.
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"", "请求已失效", "请求已失效", "已拒绝"}));

  const std::vector<Json::Value> requests = qrtest::JournalRequests(sim.journal_path(), "/connectmic/respondCon");
  ASSERT_EQ(requests.size(), 4u);
  // Each request must be signed, list its query keys in this exact order, and carry response -1
  // together with the uid from the settings file.
  for (const Json::Value& r : requests) {
    EXPECT_EQ(r["signature"].asString(), "ok");
    std::vector<std::string> keys;
    for (const Json::Value& pair : r["query"]) keys.push_back(pair[0].asString());
    EXPECT_EQ(keys, (std::vector<std::string>{"main_cid", "main_uid", "response", "time", "uid", "verify_key", "token"}));
    EXPECT_EQ(qrtest::PairValue(r["query"], "response"), "-1");
    EXPECT_EQ(qrtest::PairValue(r["query"], "uid"), "702");
  }
  // Invite gives uids 1 to 4, each one character long, and the first journaled request's main_uid
  // has that length.
  EXPECT_EQ(qrtest::PairValue(requests[0]["query"], "main_uid").size(), 1u);
}

// Pictures: an image lands in Pict and the window hears of it; a page that is no image
// leaves no file; a name with separators stays inside Pict.
TEST_F(CoStreamingTest, AvatarDownloadsKeepOnlyImagesInsidePict) {
  qrtest::TempDir files;
  const std::string png = files / "a.png";
  // The length of 29 is passed explicitly, so the embedded NUL bytes stay in the file instead of
  // ending the literal early.
  std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 29);
  const std::string page = files / "page.html";
  std::ofstream(page) << "<html>not a picture</html>";
  qrtest::SimProcess sim({"--serve", "/a.png=" + png, "--serve", "/page.html=" + page});
  ASSERT_TRUE(sim.started());
  const std::string base = "http://127.0.0.1:" + std::to_string(sim.http_port());
  // Saved files are named after the inviter's name plus .png, and separators in that name are
  // replaced with underscores.
  Body(Invite("1", "1", "1", base + "/a.png"));
  Body(Invite("2", "2", "1", base + "/page.html"));
  Body(R"({"code":"600001","conMic":{"conMic":{"micType":"10000","verifyKey":"3"},)"
       R"("user":{"uid":"3","name":"../../逃出去","avatar":")" + base + R"(/a.png"}}})");
  // Two avatars-changed messages arrive for the two real images. The test then waits for every
  // fetcher to finish, so that the page download has also ended before Pict is listed.
  ASSERT_TRUE(WaitReceived(qrba::kMsgAvatarsChanged, 2));
  ASSERT_TRUE(qrtest::WaitUntil([] { return AvatarFetcher::Running() == 0; }));
  const std::filesystem::path pict = std::filesystem::path(home_ / "data") / "Pict";
  std::vector<std::string> files_in_pict;
  for (const auto& entry : std::filesystem::directory_iterator(pict)) files_in_pict.push_back(entry.path().filename());
  std::sort(files_in_pict.begin(), files_in_pict.end());
  EXPECT_EQ(files_in_pict, (std::vector<std::string>{".._.._逃出去.png", "主播1.png"}));
  const std::vector<LianMaiItem> items = list_->Items();
  // items[2] is the oldest entry, uid 1, and its avatar_path points inside Pict.
  EXPECT_EQ(items[2].avatar_path, (pict / "主播1.png").string());
  EXPECT_EQ(Received(qrba::kMsgAvatarsChanged), 2);
}

// A picture that never comes holds nobody: the entry and its notice are there while
// the download still waits.
TEST_F(CoStreamingTest, AStalledPictureHoldsNeitherTheEntryNorTheDispatcher) {
  qrtest::TempDir files;
  const std::string answers = files / "answers.json";
  // The simulator delays this answer by 60 s, far longer than any wait in this test.
  qrtest::WriteFileText(answers, R"({"/slow.png":{"raw":"never","delay_ms":60000}})");
  qrtest::SimProcess sim({"--answers", answers});
  ASSERT_TRUE(sim.started());
  Body(Invite("1", "1", "1", "http://127.0.0.1:" + std::to_string(sim.http_port()) + "/slow.png"));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return sim.CountJournal("/slow.png") == 1; }));
  EXPECT_EQ(list_->Count(), 1u);
  EXPECT_EQ(Notices().size(), 1u);
  // The entry and its notice already exist while one fetcher is still running, so dispatch does
  // not wait for the download.
  EXPECT_EQ(AvatarFetcher::Running(), 1);  // still waiting for its bytes
  Body(Invite("2", "2"));  // the next body goes through at once
  EXPECT_EQ(list_->Count(), 2u);
  // Killing the simulator ends the stalled download. The fetcher count then returns to 0, and no
  // avatars-changed message is sent.
  sim.Kill();
  EXPECT_TRUE(qrtest::WaitUntil([] { return AvatarFetcher::Running() == 0; }));
  EXPECT_EQ(Received(qrba::kMsgAvatarsChanged), 0);
}

// The close requests carry the PK's order and opponent room, signed.
TEST_F(CoStreamingTest, CloseRequestsNameTheOrderAndTheOpponent) {
  qrtest::SimProcess sim;
  ASSERT_TRUE(sim.started());
  // BeginPk stores the order id pk-42 and the opponent room 789, which both close requests must
  // carry as orderid and sub_cid.
  pk_->BeginPk(300, u"我", u"对手", "pk-42", "789");
  ASSERT_TRUE(StartClose(PkPhase::kPk, window_.shared_context(), pk_));
  ASSERT_TRUE(StartClose(PkPhase::kPunishment, window_.shared_context(), pk_));
  // The journal is counted by path prefix, so this single count covers both the closePK and
  // closePunishTime paths.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return sim.CountJournal("/anchorPK/close") == 2; }));
  for (const char* path : {"/anchorPK/closePK", "/anchorPK/closePunishTime"}) {
    const std::vector<Json::Value> requests = qrtest::JournalRequests(sim.journal_path(), path);
    ASSERT_EQ(requests.size(), 1u) << path;
    EXPECT_EQ(requests[0]["signature"].asString(), "ok") << path;
    EXPECT_EQ(qrtest::PairValue(requests[0]["query"], "orderid"), "pk-42");
    EXPECT_EQ(qrtest::PairValue(requests[0]["query"], "sub_cid"), "789");
    EXPECT_EQ(qrtest::PairValue(requests[0]["query"], "uid"), "42");  // the room record's user
  }
}

// The restore query against the simulator's clock-following answers.
TEST_F(CoStreamingTest, RestoreFromTheSimulatorsAnswers) {
  struct {
    const char* name;
    std::string data;
    // which is the wparam expected with the restore message, or -1 when 7024 with wparam 11 must
    // be posted instead.
    int which;  // 9034's case, -1: 7024 (11) instead
  } cases[] = {
      {"starting", R"({"is_pk":1,"current":{"status":"1","time":300,"updateTime":"{now}"},"other":{}})", 3},
      {"running", R"({"is_pk":1,"current":{"status":"1","time":300,"updateTime":"{now-60}"},"other":{}})", 1},
      {"pk over", R"({"is_pk":1,"current":{"status":"1","time":300,"updateTime":"{now-900}"},"other":{}})", 2},
      {"punishment", R"({"is_pk":1,"current":{"status":"2","time":120,"updateTime":"{now-10}"},"other":{}})", 4},
      {"punishment over", R"({"is_pk":1,"current":{"status":"2","time":120,"updateTime":"{now-600}"},"other":{}})", 5},
      {"no pk", R"({"is_pk":0})", -1},
  };
  for (const auto& c : cases) {
    // Each case starts its own simulator with one answer for getConmicInfo, and clears the
    // recorded messages first.
    qrtest::TempDir files;
    const std::string answers = files / "answers.json";
    qrtest::WriteFileText(answers, std::string(R"({"/channels/getConmicInfo":{"body":{"status":1,"data":)") + c.data + "}}}");
    qrtest::SimProcess sim({"--answers", answers});
    ASSERT_TRUE(sim.started());
    {
      std::lock_guard guard(lock_);
      messages_.clear();
    }
    // broadcaster_ lives across all cases, so the no-PK case waits for one more 7024/11 post than
    // were counted before.
    const int before = broadcaster_.Count(k7024, 11);
    RestorePk(window_.context(), *pk_, static_cast<int64_t>(std::time(nullptr)));
    // For is_pk 0, the test waits for the extra 7024/11 post and checks that no restore message
    // was sent.
    if (c.which < 0) {
      EXPECT_TRUE(broadcaster_.WaitFor(k7024, 11, before + 1)) << c.name;
      EXPECT_EQ(Received(qrba::kMsgPkRestore), 0) << c.name;
      continue;
    }
    // Read with no wait, so the restore message has already been delivered when RestorePk returns.
    // Exactly one message must be recorded, with the case's wparam, from one signed request naming
    // cid 456.
    std::lock_guard guard(lock_);
    ASSERT_EQ(messages_.size(), 1u) << c.name;
    EXPECT_EQ(messages_[0].first, qrba::kMsgPkRestore) << c.name;
    EXPECT_EQ(messages_[0].second, static_cast<win::WPARAM>(c.which)) << c.name;
    const std::vector<Json::Value> requests = qrtest::JournalRequests(sim.journal_path(), "/channels/getConmicInfo");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["signature"].asString(), "ok");
    EXPECT_EQ(qrtest::PairValue(requests[0]["query"], "cid"), "456");
  }
}

}  // namespace
