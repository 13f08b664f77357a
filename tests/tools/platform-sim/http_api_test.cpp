// platform-sim's web API, driven over loopback by the program's own HTTP client.
#include <gtest/gtest.h>

#include <thread>

#include "common/net/api_answer.h"
#include "common/net/api_url.h"
#include "common/net/http.h"
#include "common/net/md5.h"
#include "common/net/platform_settings.h"
#include "common/win/folders.h"
#include "common/win/text.h"
#include "support/test_env.h"
#include "tools/platform-sim/sim_harness.h"

using namespace qr;

namespace {

using qrtest::PlatformSim;

// Each member restores its setting when the test ends. The proxy variables are cleared so the
// client's loopback requests are not sent through a proxy. The salt variable is cleared so both
// sides take the salt from the platform settings.
class PlatformSimApi : public ::testing::Test {
 protected:
  qrtest::ScopedHome home_;
  qrtest::ScopedEnv no_proxy_[4] = {{"http_proxy", nullptr}, {"HTTP_PROXY", nullptr},
                                    {"all_proxy", nullptr}, {"ALL_PROXY", nullptr}};
  qrtest::ScopedEnv no_salt_{"QRBA_SIGNING_SALT", nullptr};
};

// Fetches `url` with the program's own HTTP client. A failed request fails the test but still
// returns whatever body was gathered, so the caller's checks run.
std::string Get(const std::string& url) {
  std::string body;
  EXPECT_TRUE(net::HttpGetText(win::Utf8ToUtf16(url), body)) << url;
  return body;
}

// Get followed by the client's own answer parser. A failed parse is reported and the root is
// returned as the parser left it, so lookups on it give default values.
Json::Value GetJson(const std::string& url) {
  Json::Value root;
  EXPECT_TRUE(net::ParseApiAnswer(Get(url), root)) << url;
  return root;
}

// A simulator started with no files answers room 666666 with cid 123 and any other room with
// status 0. Its goimConf points at its own push port, unknown paths get a 404 page, and a
// correctly signed channelDetail for cid 123 returns the demo anchor.
TEST_F(PlatformSimApi, BuiltInAnswersDescribeTheDemoRoom) {
  PlatformSim sim;
  ASSERT_TRUE(sim.ready());
  ASSERT_GT(sim.ws_port(), 0);
  const std::string base = sim.http_base();

  Json::Value found = GetJson(base + "/channels/getCidbyRoomNumber?room_number=666666");
  EXPECT_EQ(found["status"].asString(), "1");
  EXPECT_EQ(found["data"].asString(), "123");
  EXPECT_EQ(GetJson(base + "/channels/getCidbyRoomNumber?room_number=1")["status"].asString(), "0");
  // The push address must carry the ws port actually bound, since the harness starts the simulator
  // on port 0.
  EXPECT_EQ(GetJson(base + "/ajax/goimConf")["host"].asString(),
            "ws://127.0.0.1:" + std::to_string(sim.ws_port()) + "/sub");
  EXPECT_NE(Get(base + "/help/detail?id=55").find("帮助中心"), std::string::npos);
  EXPECT_NE(Get(base + "/no/such/endpoint").find("404 Not Found"), std::string::npos);

  // The request is signed with the salt the client loads and the current API time, so both the
  // freshness check and the token check pass.
  const std::string salt = net::LoadPlatformSettings().signing_salt;
  net::ApiUrl detail(base, "/channels/channelDetail?");
  detail.Add("cid=", 123).Add("&time=", net::ApiTime()).Sign(salt);
  Json::Value room = GetJson(detail.text());
  EXPECT_EQ(room["status"].asInt(), 1);
  EXPECT_EQ(room["data"]["username"].asString(), "主播小Q");

  // Stop sends SIGTERM and returns the exit code, so 0 means the simulator shut down by itself.
  EXPECT_EQ(sim.Stop(), 0);
}

// The simulator checks with the salt of the same platform settings the client reads.
TEST_F(PlatformSimApi, SignedRequestsNeedAFreshTimeAndTheRightToken) {
  // The salt is written into platform.ini before the simulator starts, so the simulator and the
  // client both read it.
  const std::string salt = "FileSalt-1234567";
  const std::string folder = win::RoamingAppDataFolder() + "/QuorinTool";
  ASSERT_TRUE(win::CreateFolders(folder));
  qrtest::WriteFileText(folder + "/platform.ini", "[Platform]\nSigningSalt=" + salt + "\n");
  qrtest::TempDir dir;
  const std::string journal = dir / "journal.jsonl";
  PlatformSim sim({"--journal", journal});
  ASSERT_TRUE(sim.ready());
  const std::string now = net::ApiTime();
  // 1000 behind the current API time, old enough for the simulator to refuse it as stale.
  const std::string stale = std::to_string(std::stoll(now) - 1000);

  struct Case {
    std::string time;
    std::string salt;
    bool sign;
    int status;
    const char* verdict;
  };
  // One case for each verdict the simulator journals: right salt, wrong salt, stale time, and no
  // token at all. Every refusal answers status 0.
  const Case cases[] = {
      {now, salt, true, 1, "ok"},
      {now, "another salt....", true, 0, "bad token"},
      {stale, salt, true, 0, "bad time"},
      {now, salt, false, 0, "missing time or token"},
  };
  for (const Case& c : cases) {
    net::ApiUrl url(sim.http_base(), "/channels/channelDetail?");
    url.Add("cid=", 123).Add("&time=", c.time);
    // An unsigned URL carries no token, which gives the "missing time or token" verdict.
    if (c.sign) url.Sign(c.salt);
    EXPECT_EQ(GetJson(url.text())["status"].asInt(), c.status) << c.verdict;
  }
  // The journal keeps each request's signature verdict in arrival order, so entry i matches case
  // i.
  const std::vector<Json::Value> seen = qrtest::JournalRequests(journal, "/channels/channelDetail");
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i]["signature"].asString(), cases[i].verdict);

  // Send-chat also proves the user: mp_openid = MD5(uid + salt + time).
  auto chat = [&](const std::string& openid) {
    net::ApiUrl url(sim.http_base(), "/chatnew/msg?");
    url.Add("&uid=", 7).Add("&time=", now).Add("&mp_openid=", openid).Sign(salt);
    std::string answer;
    EXPECT_TRUE(net::HttpPostForm(url.Wide(), "data=hi", answer));
    return answer;
  };
  // A correct openid is answered {"code":200}. An arbitrary 32-hex-digit value is refused with a
  // status 0 API answer.
  EXPECT_EQ(chat(net::Md5Hex("7" + salt + now)), R"({"code":200})");
  Json::Value refused;
  ASSERT_TRUE(net::ParseApiAnswer(chat("0123456789abcdef0123456789abcdef"), refused));
  EXPECT_EQ(refused["status"].asInt(), 0);
}

TEST_F(PlatformSimApi, JournalHoldsDecodedQueryAndFormInOrder) {
  qrtest::TempDir dir;
  const std::string journal = dir / "journal.jsonl";
  PlatformSim sim({"--journal", journal});
  ASSERT_TRUE(sim.ready());

  std::string answer;
  // The query and form hold percent-encoded '&', '=', space and UTF-8. The journal must show them
  // decoded, while raw_query keeps the text as sent. The leading '&' adds no empty pair, as the
  // query size of 2 shows.
  ASSERT_TRUE(net::HttpPostForm(win::Utf8ToUtf16(sim.http_base() + "/x/form?&b=x%26y&a=%E4%BD%A0"),
                                "data=a%26b%3Dc%20%E4%BD%A0%E5%A5%BD&n=1", answer));
  const std::vector<Json::Value> seen = qrtest::JournalRequests(journal, "/x/form");
  ASSERT_EQ(seen.size(), 1u);
  const Json::Value& e = seen[0];
  EXPECT_EQ(e["method"].asString(), "POST");
  EXPECT_EQ(e["raw_query"].asString(), "&b=x%26y&a=%E4%BD%A0");
  ASSERT_EQ(e["query"].size(), 2u);
  EXPECT_EQ(e["query"][0][0].asString(), "b");
  EXPECT_EQ(e["query"][0][1].asString(), "x&y");
  EXPECT_EQ(e["query"][1][1].asString(), "你");
  EXPECT_EQ(qrtest::PairValue(e["form"], "data"), "a&b=c 你好");
  EXPECT_EQ(qrtest::PairValue(e["form"], "n"), "1");
  // /x/form has no built-in answer, so it is journalled with 404.
  EXPECT_EQ(e["http_status"].asInt(), 404);
  // The client names itself after its executable.
  EXPECT_EQ(e["user_agent"].asString(), "platform_sim_test");
}

// A path may map to a list that is tried in order. The first entry whose "when" parameters all
// match wins, and an entry without "when" catches the rest. "body" is sent as JSON and "raw" as
// text, each with an optional http_status and delay_ms.
TEST_F(PlatformSimApi, AnswersFileChoosesByParameterAndDelays) {
  qrtest::TempDir dir;
  const std::string answers = dir / "answers.json";
  qrtest::WriteFileText(answers, R"({
    "/channels/getCidbyRoomNumber": [
      {"when": {"room_number": "42"}, "body": {"status": 1, "data": 4242}, "delay_ms": 600},
      {"raw": "plain text", "http_status": 503}
    ],
    "/slow": {"raw": "late", "delay_ms": 60000}
  })");
  const std::string journal = dir / "journal.jsonl";
  PlatformSim sim({"--answers", answers, "--journal", journal});
  ASSERT_TRUE(sim.ready());
  ASSERT_GT(sim.ws_port(), 0);
  const std::string base = sim.http_base();

  const auto start = std::chrono::steady_clock::now();
  // The body comes back compact with its keys in order, which puts data before status.
  EXPECT_EQ(Get(base + "/channels/getCidbyRoomNumber?room_number=42"), R"({"data":4242,"status":1})");
  // The matching entry's delay_ms of 600 must really hold the answer back.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
  // Room 666666 misses the "when" and falls to the raw 503 entry; the client still hands back its
  // body.
  EXPECT_EQ(Get(base + "/channels/getCidbyRoomNumber?room_number=666666"), "plain text");
  // Endpoints the file leaves alone keep their built-in answers.
  EXPECT_EQ(GetJson(base + "/ajax/goimConf")["host"].asString(),
            "ws://127.0.0.1:" + std::to_string(sim.ws_port()) + "/sub");

  // A long delay in progress does not hold up stopping.
  std::thread waiting([&] {
    std::string body;
    net::HttpGetText(win::Utf8ToUtf16(base + "/slow"), body);
  });
  // Journalled on arrival, before the delay begins.
  EXPECT_TRUE(qrtest::WaitUntil([&] { return !qrtest::JournalRequests(journal, "/slow").empty(); }));
  const auto stop_start = std::chrono::steady_clock::now();
  EXPECT_EQ(sim.Stop(), 0);
  // The pending delay must not hold up shutdown: Stop has to return exit code 0 well within 5 s.
  // Only after that is the client thread joined.
  EXPECT_LT(std::chrono::steady_clock::now() - stop_start, std::chrono::seconds(5));
  waiting.join();
}

// Each bad start must exit by itself with the listed code and its reason on stderr. The code is 2
// for bad arguments or files and 1 when the HTTP port is already held by `holder`.
TEST_F(PlatformSimApi, RefusesBadStartsWithAReason) {
  qrtest::TempDir dir;
  qrtest::WriteFileText(dir / "bad.json", R"({"/x": {"http_status": "two hundred"}})");
  qrtest::WriteFileText(dir / "broken.json", "{ not json");
  PlatformSim holder;
  ASSERT_TRUE(holder.ready());

  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  const Case cases[] = {
      {{"--http-port", "x"}, 2, "bad port"},
      {{"--answers", dir / "missing.json"}, 2, "cannot read"},
      {{"--answers", dir / "broken.json"}, 2, "not a JSON object"},
      {{"--answers", dir / "bad.json"}, 2, "http_status"},
      {{"--journal", dir / "no/such/folder/j"}, 2, "journal"},
      {{"--http-port", std::to_string(holder.http_port())}, 1, "cannot listen"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--ws-port", "0"});  // never the shared default port
    const qrtest::SimRun run = qrtest::RunPlatformSim(args);
    EXPECT_TRUE(run.exited) << c.says;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // --help prints the usage to stdout and exits 0.
  const qrtest::SimRun help = qrtest::RunPlatformSim({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--scenario-loop"), std::string::npos);
}

// A scenario line with a number the simulator cannot use is refused like any other bad line:
// the line's number and the reason on stderr, exit code 2, never an abort.
TEST_F(PlatformSimApi, RefusesEveryBadScenarioNumberWithItsLine) {
  qrtest::TempDir dir;
  // The numbers are refused when they are negative, fractional, given as strings, too large
  // (including 1e30 and 18446744073709551615), or, for a split size, 0.
  const struct {
    const char* line;
    const char* says;
  } cases[] = {
      {R"({"op": -1, "body": {}})", "op must be"},
      {R"({"op": 4294967296, "body": {}})", "op must be"},
      {R"({"op": 1.5, "body": {}})", "op must be"},
      {R"({"after_ms": 1e30, "body": {}})", "after_ms must be"},
      {R"({"after_ms": -1, "body": {}})", "after_ms must be"},
      {R"({"after_ms": 18446744073709551615, "body": {}})", "after_ms must be"},
      {R"({"after_ms": "10", "body": {}})", "after_ms must be"},
      {R"({"body": {}, "repeat": -3})", "repeat must be"},
      {R"({"body": {}, "repeat": 18446744073709551615})", "repeat must be"},
      {R"({"body": {}, "repeat": 1e30})", "repeat must be"},
      {R"({"body": {}, "repeat": 5, "rate": -1})", "rate must be"},
      {R"({"body": {}, "repeat": 5, "rate": "fast"})", "rate must be"},
      {R"({"body": {}, "split": [4, 18446744073709551615]})", "split size must be"},
      {R"({"body": {}, "split": [0]})", "split size must be"},
  };
  for (const auto& c : cases) {
    const std::string file = dir / "s.jsonl";
    qrtest::WriteFileText(file, std::string(R"({"after_ms": 5, "op": 5, "body": {"code": "1"}})") +
                                    "\n\n" + c.line + "\n");
    const qrtest::SimRun run =
        qrtest::RunPlatformSim({"--ws-port", "0", "--http-port", "0", "--scenario", file});
    EXPECT_TRUE(run.exited) << c.line;
    EXPECT_EQ(run.exit_code, 2) << c.line << "\n" << run.err;
    EXPECT_NE(run.err.find(std::string("line 3: ") + c.says), std::string::npos) << run.err;
  }
}

}  // namespace
