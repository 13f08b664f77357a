// The co-streaming list, the texts of the list and the PK pane, the PK countdowns and
// the restore plan: pure logic, no window.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>

#include "common/win/text.h"
#include "qrtvassit/broadcaster/avatar_file.h"
#include "qrtvassit/broadcaster/lian_mai_list.h"
#include "qrtvassit/broadcaster/pk_restore.h"
#include "qrtvassit/broadcaster/pk_state.h"
#include "qrtvassit/broadcaster/pk_texts.h"
#include "support/test_env.h"

using namespace qr;
using namespace qr::broadcaster;

namespace {

// Compares texts as UTF-8 strings.
std::string U8(std::u16string_view text) { return win::Utf16ToUtf8(text); }

// The display name is built from the uid. Status and state keep their defaults, so the item starts
// open.
LianMaiItem Invitation(const std::string& uid, const std::string& key) {
  LianMaiItem item;
  item.uid = uid;
  item.verify_key = key;
  item.name = win::Utf8ToUtf16("主播" + uid);
  return item;
}

TEST(LianMaiList, NewestFirstAndTheFiftyFirstPushesOutTheOldest) {
  LianMaiList list;
  // The 51 invitations carry keys 1001 to 1051. Each is inserted at the top, so the newest sits at
  // index 0.
  for (int i = 1; i <= 51; ++i) list.InsertInvitation(Invitation(std::to_string(i), std::to_string(1000 + i)));
  ASSERT_EQ(list.Count(), 50u);
  const std::vector<LianMaiItem> items = list.Items();
  EXPECT_EQ(items.front().uid, "51");
  EXPECT_EQ(items.back().uid, "2");  // "1" went
  // The oldest entry, uid 1 with key 1001, was dropped when the 51st came in.
  EXPECT_EQ(list.FindByVerifyKey("1001"), -1);
}

TEST(LianMaiList, StateChangesByKindAndIndex) {
  struct Case {
    const char* name;
    int kind;
    int32_t index;
    std::vector<std::u16string> statuses;  // top down, "" while open
  };
  // Top down: uid 3, 2, 1; item 1 (uid 2) is connecting in the cases marked so.
  const Case cases[] = {
      {"refused", 2, 1, {u"", u"已拒绝", u""}},
      {"expired", 3, 0, {u"请求已失效", u"", u""}},
      {"cancelled", 4, 2, {u"", u"", u"已取消"}},
      {"expire all open", 5, -1, {u"请求已失效", u"请求已失效", u"请求已失效"}},
      {"connecting", 6, 1, {u"", u"连麦建立中", u""}},
      {"disconnected", 9, 0, {u"连麦已断开", u"", u""}},
      {"index out of range", 2, 3, {u"", u"", u""}},
      {"negative index", 2, -1, {u"", u"", u""}},
      {"unknown kind", 1, 0, {u"", u"", u""}},
  };
  for (const Case& c : cases) {
    LianMaiList list;
    // Inserted in the order 1, 2, 3, so index 0 is uid 3 and index 2 is uid 1.
    for (const char* uid : {"1", "2", "3"}) list.InsertInvitation(Invitation(uid, uid));
    // Kind 5 acts on every open entry and is given no index. Every other kind gets a pointer to
    // its index.
    const bool needs_index = c.kind != 5;
    list.Apply(c.kind, needs_index ? &c.index : nullptr);
    const std::vector<LianMaiItem> items = list.Items();
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(U8(items[i].status_text), U8(c.statuses[i])) << c.name << " item " << i;
      // Any non-empty status closes the entry, the connecting status included. An index outside
      // 0..2, a negative index or an unknown kind leaves all three entries open.
      EXPECT_EQ(items[i].state, c.statuses[i].empty() ? LianMaiItem::kOpen : LianMaiItem::kClosed) << c.name;
    }
  }
}

TEST(LianMaiList, ConnectingEndsOnceAndAClosedEntryNeverReopens) {
  LianMaiList list;
  for (const char* uid : {"1", "2", "3"}) list.InsertInvitation(Invitation(uid, uid));
  int32_t second = 1;
  // Kind 6 on index 1 (uid 2) starts connecting.
  list.Apply(6, &second);  // accepted: connecting
  list.ExpirePending();    // the others expire
  EXPECT_TRUE(list.IsConnecting());
  // Uid 3 was expired by ExpirePending, so it is no longer pending.
  EXPECT_EQ(list.FindPendingByUid(3), -1);
  EXPECT_TRUE(list.FinishConnecting(true));
  EXPECT_FALSE(list.IsConnecting());
  // Only the first FinishConnecting reports a change. Once connected, the entry at index 1 is the
  // one FindConnected finds.
  EXPECT_FALSE(list.FinishConnecting(false));  // nothing connects any more
  EXPECT_EQ(list.FindConnected(), 1);
  int32_t connected = list.FindConnected();
  // Kind 9 on the connected entry ends it as disconnected and closed.
  list.Apply(9, &connected);
  EXPECT_EQ(U8(list.Items()[1].status_text), "连麦已断开");
  EXPECT_EQ(list.Items()[1].state, LianMaiItem::kClosed);
}

TEST(LianMaiList, LookupsReadUidAndKeyAsNumbers) {
  LianMaiList list;
  // "7x" is inserted last, so it sits at index 0 and the key "0042" entry at index 1. Uids and
  // keys are read by their leading digits, with none read as 0.
  list.InsertInvitation(Invitation("", "0042"));   // no uid reads as 0
  list.InsertInvitation(Invitation("7x", "abc"));  // leading digits
  EXPECT_EQ(list.FindPendingByUid(0), 1);
  EXPECT_EQ(list.FindPendingByUid(7), 0);
  EXPECT_EQ(list.FindByVerifyKey("42"), 1);
  EXPECT_EQ(list.FindByVerifyKey("0"), 0);  // "abc" reads as 0
  LianMaiItem found;
  // The key text is also read as a number, so " 42" matches "0042".
  ASSERT_TRUE(list.GetByVerifyKey(" 42", found));
  EXPECT_EQ(found.verify_key, "0042");
  list.SetItemStatus(0, kStatusRefused);
  EXPECT_EQ(list.FindPendingByUid(7), -1);  // closed entries are not pending
  // A closed entry is no longer found by uid, but it is still found by key: "abc" reads as 0,
  // which matches "abc".
  EXPECT_EQ(list.FindByVerifyKey("abc"), 0);  // but keep their key
}

TEST(LianMaiList, StatusColours) {
  const std::pair<std::u16string_view, const char*> cases[] = {
      {kStatusConnecting, "#77f12d"}, {kStatusConnected, "#77f12d"}, {kStatusRefused, "#54575c"},
      {kStatusDisconnected, "#54575c"}, {kStatusExpired, "#b82525"}, {kStatusCancelled, "#b82525"},
      {kStatusFailed, "#b82525"},
  };
  // The colours come in three groups: connecting and connected, refused and disconnected, and
  // expired, cancelled and failed.
  for (const auto& [status, colour] : cases) EXPECT_EQ(U8(StatusColour(status)), colour) << U8(status);
}

TEST(PkTexts, PopularityAndScoreForms) {
  const std::pair<int64_t, const char*> popularity[] = {
      {0, "0"}, {9999, "9999"}, {10000, "1.00万"}, {123456, "12.35万"}, {-5, "0"}, {10000000000, "1000000.00万"}};
  // Below 10000 the number is shown as it is. From 10000 it is divided by 10000 and shown to two
  // decimals with the suffix, so 123456 gives 12.35. Negative numbers show 0.
  for (const auto& [views, text] : popularity) EXPECT_EQ(U8(FormatPopularity(views)), text) << views;
  const std::pair<const char*, const char*> scores[] = {
      {"9999", "9999"}, {"12345", "1.23万"}, {"10000", "1.00万"}, {"", "0"}, {"abc", "0"}, {"-20", "0"}, {" 15", "15"}};
  // Scores are parsed from text first. A leading space is allowed, while empty, non-numeric or
  // negative text gives 0, and 12345 gives 1.23 with the suffix.
  for (const auto& [fans, text] : scores) EXPECT_EQ(U8(FormatScore(fans)), text) << fans;
}

TEST(PkTexts, CountdownsTipsAndResults) {
  EXPECT_EQ(U8(StartCountdownText(3)), "PK开始倒计时03");
  // The PK countdown is shown as minutes and seconds, so 299 gives 04:59. Zero and negative
  // seconds both show 00:00.
  EXPECT_EQ(U8(PkCountdownText(299)), "倒计时04:59");
  EXPECT_EQ(U8(PkCountdownText(0)), "倒计时00:00");
  EXPECT_EQ(U8(PkCountdownText(-3)), "倒计时00:00");
  EXPECT_EQ(U8(PunishCountdownText(119)), "惩罚倒计时01:59");

  EXPECT_EQ(U8(PkInvitationTip("3", "5", "玫瑰")), "向你发起时长为5分钟的单一礼物玫瑰PK。");
  EXPECT_EQ(U8(PkInvitationTip("1", "10", "")), "向你发起时长为10分钟的仙豆PK。");
  EXPECT_EQ(U8(PkInvitationTip("2", "3", "")), "向你发起时长为3分钟的全部礼物PK。");
  // PK types "1", "2" and "3" each have a tip, and only type "3" names the gift. An unknown type
  // gives an empty tip.
  EXPECT_EQ(U8(PkInvitationTip("4", "3", "")), "");

  constexpr int32_t kOwn = 123;
  struct {
    int32_t main_cid, main, sub;
    const char* text;
  } results[] = {
      {kOwn, 5, 5, "我的天，这是一场平局！"}, {kOwn, 6, 5, "恭喜你,你赢了本次PK"}, {kOwn, 4, 5, "很遗憾，你输了本次PK"},
      {999, 3, 8, "恭喜你,你赢了本次PK"},     {999, 8, 3, "很遗憾，你输了本次PK"},   {999, 0, 0, "我的天，这是一场平局！"},
  };
  // If main_cid is our own id, main is our score; otherwise sub is ours. So 999 with 3:8 is a win,
  // and equal scores are a draw either way.
  for (const auto& r : results)
    EXPECT_EQ(U8(PkOutcomeText(DecidePkOutcome(r.main_cid, kOwn, r.main, r.sub))), r.text)
        << r.main_cid << " " << r.main << ":" << r.sub;
}

// A PK of 300 seconds: 03, 02, 01, then 04:59 ... 00:00 after 300 ticks of the PK
// countdown, which ends exactly there.
TEST(PkState, StartThenPkCountdownEndsAfterItsLastSecond) {
  PkState pk;
  pk.BeginPk(300, u"我", u"对手", "order-1", "789");
  // The start countdown shows 03 at once. The second tick, showing 01, is the one that ends it.
  EXPECT_EQ(U8(pk.BeginStartCountdown()), "PK开始倒计时03");
  CountdownStep step = pk.TickStart();
  EXPECT_EQ(U8(step.text), "PK开始倒计时02");
  EXPECT_FALSE(step.ended);
  step = pk.TickStart();
  EXPECT_EQ(U8(step.text), "PK开始倒计时01");
  EXPECT_TRUE(step.ended);

  std::vector<std::string> shown;
  int ends = 0;
  for (int tick = 0; tick < 300; ++tick) {
    step = pk.TickPk();
    shown.push_back(U8(step.text));
    ends += step.ended;
  }
  EXPECT_EQ(shown.front(), "倒计时04:59");
  // After the 60th tick, one minute has gone from 05:00, so it shows 04:00.
  EXPECT_EQ(shown[59], "倒计时04:00");
  EXPECT_EQ(shown.back(), "倒计时00:00");
  // Only the 300th tick, showing 00:00, ends the PK countdown.
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(step.ended);
  const PkFields fields = pk.Snapshot();
  EXPECT_EQ(U8(fields.own_score), "0");
  EXPECT_EQ(fields.order_id, "order-1");
}

TEST(PkState, PunishmentStartsOneSecondShortAndNoCountdownRunsForEver) {
  PkState pk;
  pk.SetPunishSeconds(120);
  // The punishment starts one second short of its length, so 120 seconds first shows 01:59.
  EXPECT_EQ(U8(pk.BeginPunishment()), "惩罚倒计时01:59");
  for (int seconds : {0, -7}) {  // a missing or negative length ends at the first tick
    pk.SetPunishSeconds(seconds);
    EXPECT_EQ(U8(pk.BeginPunishment()), "惩罚倒计时00:00");
    EXPECT_TRUE(pk.TickPunish().ended) << seconds;
  }
  pk.BeginPk(0, u"", u"", "", "");
  EXPECT_TRUE(pk.TickPk().ended);
  PkFields lowest;
  lowest.pk_seconds = INT32_MIN;
  // Storing INT32_MIN as the PK length tests the lowest value: each later tick still reports
  // ended.
  pk.Store(lowest);
  EXPECT_TRUE(pk.TickPk().ended);  // never wraps round to a long countdown
  EXPECT_TRUE(pk.TickPk().ended);
}

Json::Value Answer(const std::string& text) {
  Json::Value root;
  std::istringstream in(text);
  // A parse failure is recorded against the given text, and the returned root is then empty.
  EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, nullptr)) << text;
  return root;
}

// Builds a running-PK server answer with the given status, update time, PK length and punishment
// length. Our fans are 12345, the opponent's are 77, and the opponent room is "789".
std::string RunningAnswer(const char* status, int64_t update_time, int time, int punish = 180) {
  return std::string(R"({"status":1,"data":{"is_pk":1,"current":{"status":")") + status +
         R"(","nickname":"主播小Q","pk_order":"pk-9","time":)" + std::to_string(time) +
         R"(,"punishTime":)" + std::to_string(punish) + R"(,"other_cid":"789","fans":12345,"updateTime":)" +
         std::to_string(update_time) + R"(},"other":{"nickname":"对手","fans":77}}})";
}

TEST(PkRestore, TheFiveCasesByTheClock) {
  constexpr int64_t kNow = 1700000000;
  struct {
    const char* name;
    std::string answer;
    RestoreCase which;
    int32_t start, pk, punish;
  } cases[] = {
      // updateTime + 2 one second ahead: the start countdown from 1.
      {"starting", RunningAnswer("1", kNow - 1, 300), RestoreCase::kStarting, 1, 300, 180},
      {"starting now", RunningAnswer("1", kNow - 2, 300), RestoreCase::kStarting, 0, 300, 180},
      {"running", RunningAnswer("1", kNow - 102, 300), RestoreCase::kPkRunning, 0, 200, 180},
      {"over by the clock", RunningAnswer("1", kNow - 1000, 300), RestoreCase::kPkOver, 0, 0, 180},
      {"punishment", RunningAnswer("2", kNow - 62, 180), RestoreCase::kPunishment, 0, 0, 120},
      {"punishment over", RunningAnswer("2", kNow - 500, 180), RestoreCase::kPunishOver, 0, 0, 0},
      {"no pk", R"({"status":1,"data":{"is_pk":0}})", RestoreCase::kNoPk, 0, 0, 0},
      {"no data", R"({"status":1})", RestoreCase::kNoPk, 0, 0, 0},
      {"other status", RunningAnswer("3", kNow, 300), RestoreCase::kNone, 0, 0, 0},
      {"negative length", RunningAnswer("1", kNow - 10, -300), RestoreCase::kPkOver, 0, 0, 180},
  };
  for (const auto& c : cases) {
    // Time is counted from updateTime plus 2 seconds. "running" has 102 - 2 = 100 seconds gone of
    // 300, leaving 200. "punishment" has 62 - 2 = 60 seconds gone of 180, leaving 120. Once the
    // elapsed time reaches the length, the PK or punishment is over. Status "3" gives kNone, and
    // no PK or no data gives kNoPk.
    const RestorePlan plan = PlanRestore(Answer(c.answer), kNow);
    EXPECT_EQ(plan.which, c.which) << c.name;
    // kNone and kNoPk carry no fields to check.
    if (plan.which == RestoreCase::kNone || plan.which == RestoreCase::kNoPk) continue;
    EXPECT_EQ(plan.fields.start_seconds, c.start) << c.name;
    EXPECT_EQ(plan.fields.pk_seconds, c.pk) << c.name;
    EXPECT_EQ(plan.fields.punish_seconds, c.punish) << c.name;
    // Restored scores are plain numbers, without the ten-thousands form.
    EXPECT_EQ(U8(plan.fields.own_score), "12345") << c.name;
    EXPECT_EQ(U8(plan.fields.opponent_score), "77") << c.name;
    EXPECT_EQ(U8(plan.fields.own_name), "主播小Q") << c.name;
    EXPECT_EQ(plan.fields.order_id, "pk-9") << c.name;
    EXPECT_EQ(plan.fields.opponent_room, "789") << c.name;
  }
}

TEST(AvatarFile, TheFileNameNeverLeavesPict) {
  qrtest::TempDir dir;
  const std::string pict = (std::filesystem::path(dir.path()) / "Pict").string();
  const std::string long_name(300, 'a');
  const std::pair<std::u16string, std::string> cases[] = {
      {u"小明", "小明.png"},
      {u"../../etc/passwd", ".._.._etc_passwd.png"},
      {u"..", "...png"},
      {u"a\\b", "a_b.png"},
      {u"", "_.png"},
      {u"tab\there", "tab_here.png"},
      {win::Utf8ToUtf16(long_name), std::string(200, 'a') + ".png"},
  };
  for (const auto& [name, file] : cases) {
    // Slashes, backslashes and tabs become "_", an empty name becomes "_", and names are cut to
    // 200 bytes. Every result lies in the Pict folder under the given directory.
    const std::optional<std::string> path = AvatarPath(dir.path(), name);
    ASSERT_TRUE(path) << U8(name);
    EXPECT_EQ(std::filesystem::path(*path).parent_path().string(), pict) << U8(name);
    EXPECT_EQ(std::filesystem::path(*path).filename().string(), file) << U8(name);
  }
  // A long CJK name is cut on a character boundary.
  const std::optional<std::string> cjk = AvatarPath(dir.path(), std::u16string(150, u'字'));
  ASSERT_TRUE(cjk);
  // Converting the path to UTF-16 and back must give it unchanged, which holds only if the cut did
  // not split a multi-byte character.
  EXPECT_EQ(win::Utf16ToUtf8(win::Utf8ToUtf16(*cjk)), *cjk);
  // An empty base directory gives no path.
  EXPECT_FALSE(AvatarPath("", u"小明"));
  // AvatarPath has created the Pict folder.
  EXPECT_TRUE(std::filesystem::is_directory(pict));
}

TEST(AvatarFile, OnlyImagesCountAsPictures) {
  qrtest::TempDir dir;
  const std::pair<std::string, bool> cases[] = {
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
      {"\xFF\xD8\xFF\xE0 jfif", true},
      {"GIF89a....", true},
      {std::string("RIFF\0\0\0\0WEBPVP8 ", 16), true},
      {"<html>not found</html>", false},
      {"", false},
      {"\x89PN", false},
  };
  int n = 0;
  for (const auto& [bytes, image] : cases) {
    std::string name(1, 'f');
    name += std::to_string(n++);
    const std::string path = dir / name;
    // Each case is written in binary mode to its own file, f0, f1 and so on, and judged only by
    // its leading bytes.
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(IsImageFile(path), image) << n;
  }
  // A file that does not exist is not an image.
  EXPECT_FALSE(IsImageFile(dir / "missing"));
}

}  // namespace
