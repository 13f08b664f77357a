// The shared web API requests against the real platform-sim: what goes on the wire (read
// back from its journal) and how every kind of answer is judged.
#include <gtest/gtest.h>

#include "common/net/api_token.h"
#include "common/net/md5.h"
#include "common/net/platform_api.h"
#include "common/win/text.h"
#include "support/test_env.h"
#include "support/test_json.h"
#include "tools/platform-sim/sim_harness.h"

using namespace qr;

namespace {

// Exported to the environment below, so the client and the simulator sign with the same salt; the
// tests recompute tokens with it.
constexpr char kSalt[] = "ApiTestSalt-0001";

class PlatformApi : public ::testing::Test {
 protected:
  // Starts the simulator with these answers (JSON text, may be empty) and points the
  // settings' hosts at it through the environment.
  void StartSim(const std::string& answers_json, std::vector<std::string> args = {}) {
    // A journal is always passed, so every request can be read back afterwards.
    args.insert(args.end(), {"--journal", journal_});
    if (!answers_json.empty()) {
      qrtest::WriteFileText(dir_ / "answers.json", answers_json);
      args.insert(args.end(), {"--answers", dir_ / "answers.json"});
    }
    // The host variables of an earlier simulator are dropped before a new one starts.
    api_host_.reset();
    web_host_.reset();
    sim_ = std::make_unique<qrtest::PlatformSim>(args);
    ASSERT_TRUE(sim_->ready());
    // Set only once the simulator is ready, because its host is known only then.
    api_host_ = std::make_unique<qrtest::ScopedEnv>("QRBA_API_HOST", sim_->http_host().c_str());
    web_host_ = std::make_unique<qrtest::ScopedEnv>("QRBA_WEB_HOST", sim_->http_host().c_str());
  }

  qrtest::ScopedHome home_;
  qrtest::ScopedEnv proxies_[4] = {{"http_proxy", nullptr}, {"HTTP_PROXY", nullptr},
                                   {"all_proxy", nullptr}, {"ALL_PROXY", nullptr}};
  // Declared before sim_, so it is already in the environment when any simulator is launched.
  qrtest::ScopedEnv salt_{"QRBA_SIGNING_SALT", kSalt};  // the simulator inherits it
  qrtest::TempDir dir_;
  // dir_ is declared earlier, so the folder exists before this path is built from it.
  std::string journal_ = dir_ / "journal.jsonl";
  std::unique_ptr<qrtest::PlatformSim> sim_;
  std::unique_ptr<qrtest::ScopedEnv> api_host_, web_host_;
};

std::vector<std::string> QueryKeys(const Json::Value& entry) {
  std::vector<std::string> keys;
  // The journal stores the query as [key, value] pairs in the order they were sent, so the order
  // and any duplicates are kept.
  for (const Json::Value& pair : entry["query"]) keys.push_back(pair[0].asString());
  return keys;
}

TEST_F(PlatformApi, RoomDetailsAreSignedOverTimeAndCid) {
  StartSim("");
  net::RoomInfo room;
  room.set_cid(123);
  ASSERT_TRUE(net::FetchChannelDetail(room));
  EXPECT_EQ(room.owner_name(), u"主播小Q");

  const std::vector<Json::Value> seen = qrtest::JournalRequests(journal_, "/channels/channelDetail");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(QueryKeys(seen[0]), (std::vector<std::string>{"cid", "time", "token"}));
  const std::string time = qrtest::PairValue(seen[0]["query"], "time");
  // The time value is expected to be 10 characters long.
  EXPECT_EQ(time.size(), 10u);
  EXPECT_EQ(qrtest::PairValue(seen[0]["query"], "cid"), "123");
  // The token is the MD5 hex of time, cid and salt joined with no separators, in that order.
  EXPECT_EQ(qrtest::PairValue(seen[0]["query"], "token"), net::Md5Hex(time + "123" + kSalt));
  // The simulator's own check of the signature.
  EXPECT_EQ(seen[0]["signature"].asString(), "ok");
}

TEST_F(PlatformApi, RoomDetailsChangeTheNameOnlyOnAValidAnswer) {
  std::string cjk;
  for (int i = 0; i < 300; ++i) cjk += "字";
  // 254 ASCII bytes followed by a 4-byte UTF-8 character, which becomes a surrogate pair at UTF-16
  // units 254 and 255.
  const std::string emoji_at_end = std::string(254, 'a') + "\xF0\x9F\x98\x80";  // U+1F600 at 254..255
  StartSim(R"({"/channels/channelDetail": [
    {"when": {"cid": "1"}, "body": {"status": 0, "data": {"username": "X"}}},
    {"when": {"cid": "2"}, "body": {"status": "1", "data": {"username": "文本状态"}}},
    {"when": {"cid": "3"}, "body": {"status": 1, "data": [{"username": "X"}]}},
    {"when": {"cid": "4"}, "body": {"status": 1, "data": {"username": 42}}},
    {"when": {"cid": "5"}, "body": {"status": 1, "data": {"username": ")" + cjk + R"("}}},
    {"when": {"cid": "6"}, "raw": "not json"},
    {"when": {"cid": "7"}, "raw": ""},
    {"when": {"cid": "8"}, "body": {"data": {"username": "X"}}},
    {"when": {"cid": "9"}, "body": {"status": [1], "data": {"username": "X"}}},
    {"when": {"cid": "10"}, "body": {"status": 1, "data": {"username": ")" + emoji_at_end + R"("}}},
    {"when": {"cid": "11"}, "http_status": 500, "raw": "<html>error</html>"}
  ]})");

  struct Case {
    int cid;
    bool stored;
    std::u16string name;
  };
  // Only cases 2, 5 and 10 store a name. 300 CJK characters are cut to 255 units. Case 10 would be
  // cut through its surrogate pair at 255, so the name stops at 254.
  const Case cases[] = {
      {1, false, u"before"},
      {2, true, u"文本状态"},  // a status sent as text reads as its number
      {3, false, u"before"},
      {4, false, u"before"},
      {5, true, std::u16string(255, u'字')},
      {6, false, u"before"},
      {7, false, u"before"},
      {8, false, u"before"},
      {9, false, u"before"},
      {10, true, std::u16string(254, u'a')},  // never half a surrogate pair
      {11, false, u"before"},
  };
  for (const Case& c : cases) {
    net::RoomInfo room;
    room.set_cid(c.cid);
    // The name starts as "before", so any change on an answer that is refused shows.
    room.set_owner_name(u"before");
    EXPECT_EQ(net::FetchChannelDetail(room), c.stored) << c.cid;
    EXPECT_EQ(room.owner_name(), c.name) << c.cid;
  }
}

TEST_F(PlatformApi, SendChatSignsAsTheRoomUserAndTheTextArrivesIntact) {
  StartSim("");
  net::RoomInfo room;
  room.set_cid(123);
  room.set_uid(702);
  ASSERT_TRUE(net::SendChatMessage("a&b=c 你好", room));
  // The text is zero-terminated: nothing after a zero byte is sent.
  ASSERT_TRUE(net::SendChatMessage(std::string_view("+1%\0tail", 8), room));

  const std::vector<Json::Value> seen = qrtest::JournalRequests(journal_, "/chatnew/msg");
  ASSERT_EQ(seen.size(), 2u);
  const Json::Value& e = seen[0];
  EXPECT_EQ(e["method"].asString(), "POST");
  EXPECT_EQ(qrtest::PairValue(e["form"], "data"), "a&b=c 你好");
  EXPECT_EQ(qrtest::PairValue(seen[1]["form"], "data"), "+1%");
  EXPECT_EQ(QueryKeys(e), (std::vector<std::string>{"uid", "time", "refer", "msg_type", "msg_send_type",
                                                    "msg_level", "mp_openid", "cur_group", "cid", "token"}));
  // The raw query is expected to begin with a leading "&" and then uid and time, in that order.
  EXPECT_EQ(e["raw_query"].asString().rfind("&uid=702&time=", 0), 0u);
  const std::string time = qrtest::PairValue(e["query"], "time");
  // The openid is the MD5 hex of uid, salt and time, in that order.
  const std::string openid = net::Md5Hex("702" + std::string(kSalt) + time);
  EXPECT_EQ(qrtest::PairValue(e["query"], "mp_openid"), openid);
  // The token covers every query value in a fixed order, with the openid and the salt included.
  EXPECT_EQ(qrtest::PairValue(e["query"], "token"),
            net::Md5Hex("702" + time + "tiklo" + "msg" + "msg" + "channel" + openid + "1" + "123" + kSalt));
  EXPECT_EQ(e["signature"].asString(), "ok");
}

TEST_F(PlatformApi, SendChatVerdictFollowsTheAnswer) {
  StartSim(R"({"/chatnew/msg": [
    {"when": {"data": "1"}, "body": {"code": "200"}},
    {"when": {"data": "2"}, "body": {"code": 200}},
    {"when": {"data": "3"}, "body": {"code": 403}},
    {"when": {"data": "4"}, "raw": "[]"},
    {"when": {"data": "5"}, "raw": ""},
    {"when": {"data": "6"}, "raw": "<html>busy</html>"},
    {"when": {"data": "7"}, "body": {"code": "200 OK"}},
    {"when": {"data": "8"}, "body": {}},
    {"when": {"data": "9"}, "body": {"code": 200.5}},
    {"when": {"data": "10"}, "body": {"code": true}},
    {"when": {"data": "11"}, "raw": ")" + std::string(50000, '[') + R"("},
    {"when": {"data": "12"}, "body": {"code": "0200"}},
    {"when": {"data": "13"}, "http_status": 500, "raw": "<html>Internal Server Error</html>"},
    {"when": {"data": "14"}, "http_status": 502, "raw": ""},
    {"when": {"data": "15"}, "http_status": 503, "body": {"code": 200}},
    {"when": {"data": "16"}, "http_status": 404, "raw": "<html>not found</html>"}
  ]})");
  net::RoomInfo room;
  room.set_cid(123);
  // An answer that is not JSON, or is empty, counts as sent when its status is 200 (cases 5, 6 and
  // 11). A JSON answer counts only when its code reads as 200, which here includes "200 OK" and
  // "0200" but not 200.5, true, an array or a missing code.
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"2", true},  {"3", false}, {"4", false},  {"5", true},  {"6", true},
      {"7", true}, {"8", false}, {"9", false}, {"10", false}, {"11", true}, {"12", true},
      // An error status is a failed send, whatever the page says; no verdict needs a 2xx.
      {"13", false}, {"14", false}, {"15", false}, {"16", false},
  };
  for (const auto& [text, accepted] : cases) EXPECT_EQ(net::SendChatMessage(text, room), accepted) << text;

  // A signature the platform refuses, and a platform that is not there.
  net::PlatformSettings wrong_salt = net::LoadPlatformSettings();
  wrong_salt.signing_salt = "not the salt....";
  // The simulator refuses a token made with the wrong salt.
  EXPECT_FALSE(net::SendChatMessage("2", room, wrong_salt));
  // With the simulator stopped, the request cannot connect, so the send fails.
  sim_->Stop();
  EXPECT_FALSE(net::SendChatMessage("2", room));
}

TEST_F(PlatformApi, PushConfigurationIsTheHostMemberOrNothing) {
  StartSim("");
  ASSERT_GT(sim_->ws_port(), 0);
  // With the default answers, the host member is the simulator's WebSocket address.
  EXPECT_EQ(net::FetchPushConfig(), "ws://127.0.0.1:" + std::to_string(sim_->ws_port()) + "/sub");
  // Stopped here, because each case below starts its own simulator with a single canned answer.
  sim_.reset();

  // A number in host is read as its text. A null, an array, a missing member or an answer that is
  // no object gives an empty string.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"status": 1})", ""},
      {R"({"host": null})", ""},
      {R"({"host": 18081})", "18081"},
      {R"({"host": ["ws://a"]})", ""},
      {R"("ws://127.0.0.1:1/sub")", ""},
      {R"(not json)", ""},
  };
  for (const auto& [answer, uri] : cases) {
    const bool raw = answer == "not json";
    // The answer is sent as raw text for the one case that is not JSON, and as a JSON body for all
    // the others.
    StartSim(std::string(R"({"/ajax/goimConf": {)") + (raw ? R"("raw": "not json")" : R"("body": )" + answer) + "}}");
    EXPECT_EQ(net::FetchPushConfig(), uri) << answer;
    sim_.reset();
  }
  net::PlatformSettings nowhere = net::LoadPlatformSettings();
  nowhere.web_host = "127.0.0.1:1";
  // Nothing is expected on port 1, so the result is an empty string.
  EXPECT_EQ(net::FetchPushConfig(nowhere), "");
}

TEST_F(PlatformApi, RoomNumberQueryIsUnsignedAndSendsTheTextAsTyped) {
  StartSim("");
  EXPECT_EQ(net::GetCidByRoomNumber("666666"), 123);
  EXPECT_EQ(net::GetCidByRoomNumber("1"), std::nullopt);  // status "0"
  EXPECT_EQ(net::GetCidByRoomNumber(""), std::nullopt);
  EXPECT_EQ(net::GetCidByRoomNumber("12&x=1"), std::nullopt);

  const std::vector<Json::Value> seen = qrtest::JournalRequests(journal_, "/channels/getCidbyRoomNumber");
  // Four requests, the empty room number included: even an empty value is sent.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0]["method"].asString(), "GET");
  EXPECT_EQ(QueryKeys(seen[0]), (std::vector<std::string>{"room_number"}));
  EXPECT_EQ(qrtest::PairValue(seen[0]["query"], "room_number"), "666666");
  EXPECT_EQ(QueryKeys(seen[2]), (std::vector<std::string>{"room_number"}));
  EXPECT_EQ(qrtest::PairValue(seen[2]["query"], "room_number"), "");
  // One value, whatever it holds: nothing typed can add a parameter.
  EXPECT_EQ(QueryKeys(seen[3]), (std::vector<std::string>{"room_number"}));
  EXPECT_EQ(qrtest::PairValue(seen[3]["query"], "room_number"), "12&x=1");
}

TEST_F(PlatformApi, RoomNumberVerdictFollowsStatusAndData) {
  // Text and number data are both read, down to the leading digits (" 77xyz" gives 77). Data that
  // is missing or not a number gives 0, and 99999999999 is clamped to INT32_MAX. Any status other
  // than exactly "1" or 1 gives no result, and so does data that is an array or an object.
  const struct {
    const char* answer;  // a body, or raw text after "raw:"
    std::optional<int32_t> cid;
  } cases[] = {
      {R"({"status": "1", "data": "4242"})", 4242},
      {R"({"status": 1, "data": 4242})", 4242},
      {R"({"status": "1", "data": " 77xyz"})", 77},
      {R"({"status": "1", "data": "0"})", 0},  // found, but no room: the window shows its notice
      {R"({"status": "1", "data": "abc"})", 0},
      {R"({"status": "1"})", 0},
      {R"({"status": "1", "data": "99999999999"})", INT32_MAX},
      {R"({"status": "1", "data": [5]})", std::nullopt},
      {R"({"status": "1", "data": {"cid": 5}})", std::nullopt},
      {R"({"status": "0", "data": "5"})", std::nullopt},
      {R"({"status": "1 ", "data": "5"})", std::nullopt},
      {R"({"status": ["1"], "data": "5"})", std::nullopt},
      {R"({"data": "5"})", std::nullopt},
      {R"([1, 2])", std::nullopt},
      {"raw:", std::nullopt},
      {"raw:<html>busy</html>", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string answer = c.answer;
    const bool raw = answer.rfind("raw:", 0) == 0;
    Json::Value answers;
    // Each case starts a simulator whose only canned answer is for this path.
    Json::Value& canned = answers["/channels/getCidbyRoomNumber"];
    if (raw) canned["raw"] = answer.substr(4);
    else canned["body"] = qrtest::ParseJson(answer);
    StartSim(qrtest::CompactJson(answers));
    EXPECT_EQ(net::GetCidByRoomNumber("42"), c.cid) << answer;
    sim_.reset();
  }
  net::PlatformSettings nowhere = net::LoadPlatformSettings();
  nowhere.api_host = "127.0.0.1:1";
  EXPECT_EQ(net::GetCidByRoomNumber("42", nowhere), std::nullopt);
}

// The query runs on the user-interface thread: a platform that accepts the request and
// then says nothing holds the window for the short limit only, not the workers' 30 s.
TEST_F(PlatformApi, RoomNumberQueryGivesUpAfterTheShortLimit) {
  // The 25 s delay is far beyond the 10 s bound; a single entry in the journal shows the query was
  // not retried.
  StartSim(R"({"/channels/getCidbyRoomNumber": {"body": {"status": "1", "data": "5"}, "delay_ms": 25000}})");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(net::GetCidByRoomNumber("42"), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(qrtest::JournalRequests(journal_, "/channels/getCidbyRoomNumber").size(), 1u);
}

}  // namespace
