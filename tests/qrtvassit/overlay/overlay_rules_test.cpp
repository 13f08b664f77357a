// The overlay's parts without sockets: who may fetch what, the token and its settings,
// the per-client queues, the feed, and the JSON the pages read.
#include <json/json.h>
#include <gtest/gtest.h>

#include "common/win/profile.h"
#include "common/win/text.h"
#include "qrtvassit/overlay/access_rules.h"
#include "qrtvassit/overlay/client_queue.h"
#include "qrtvassit/overlay/event_json.h"
#include "qrtvassit/overlay/overlay_feed.h"
#include "qrtvassit/overlay/overlay_settings.h"
#include "qrtvassit/shell/settings_store.h"
#include "support/test_env.h"

using namespace qr;
using namespace qr::overlay;

namespace {

// 32 lowercase hex digits, the form the settings tests treat as well formed.
const std::string kToken = "0123456789abcdef0123456789abcdef";
// The port the stream cases compare each Origin's port against.
constexpr uint16_t kPort = 18090;

// Records a non-fatal failure naming the text if it isn't JSON, then returns whatever value the
// reader produced.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
  return value;
}

// The token must match exactly: a changed last digit, an extra character, a prefix or an
// upper-case key all give 403. Known pages give 200 wherever the token sits in the query, and
// unknown paths with a valid token give 404. A request with no token is refused before its path is
// looked at, so "/favicon.ico" gives 403, not 404.
TEST(OverlayAccess, PagesNeedTheTokenAndExistOnlyWhenCompiledIn) {
  struct Case {
    const char* resource;
    int status;
  } cases[] = {
      {"/chat", 403},
      {"/chat?token=", 403},
      {"/chat?token=0123456789abcdef0123456789abcdee", 403},  // last digit differs
      {"/chat?token=0123456789abcdef0123456789abcdef0", 403},  // longer
      {"/chat?token=0123456789abcdef", 403},                   // a prefix
      {"/chat?TOKEN=0123456789abcdef0123456789abcdef", 403},
      {"/chat?token=0123456789abcdef0123456789abcdef", 200},
      {"/gifts?x=1&token=0123456789abcdef0123456789abcdef&size=30", 200},
      {"/overlay.js?token=0123456789abcdef0123456789abcdef", 200},
      {"/overlay.css?token=0123456789abcdef0123456789abcdef", 200},
      {"/../../etc/passwd?token=0123456789abcdef0123456789abcdef", 404},
      {"/chat.html?token=0123456789abcdef0123456789abcdef", 404},
      {"/?token=0123456789abcdef0123456789abcdef", 404},
      {"/favicon.ico", 403},
  };
  for (const Case& c : cases) EXPECT_EQ(AnswerGet(c.resource, kToken).status, c.status) << c.resource;
  // With no expected token, even an empty "token=" in the query is refused.
  EXPECT_EQ(AnswerGet("/chat?token=", "").status, 403) << "an empty token opens nothing";
}

// The served page has its token placeholder filled in and contains no "http", so it loads nothing
// from another host. The script uses none of the HTML-parsing sinks checked below.
TEST(OverlayAccess, PagesCarryTheTokenIntoTheirOwnLinksOnly) {
  const HttpAnswer page = AnswerGet("/chat?token=" + kToken, kToken);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("/overlay.js?token=" + kToken), std::string::npos);
  EXPECT_EQ(page.body.find("{{TOKEN}}"), std::string::npos);
  EXPECT_EQ(page.body.find("http"), std::string::npos) << "the page loads nothing from elsewhere";
  EXPECT_EQ(AnswerGet("/overlay.js?token=" + kToken, kToken).content_type, "text/javascript; charset=utf-8");
  const std::string script = AnswerGet("/overlay.js?token=" + kToken, kToken).body;
  EXPECT_EQ(script.find("innerHTML"), std::string::npos);
  EXPECT_EQ(script.find("insertAdjacentHTML"), std::string::npos);
  EXPECT_EQ(script.find("document.write"), std::string::npos);
}

TEST(OverlayAccess, StreamsNeedTheTokenAndTheOverlaysOwnOrigin) {
  const std::string t = "?token=" + kToken;
  struct Case {
    std::string resource;
    std::string origin;
    int status;
  } cases[] = {
      {"/stream/chat" + t, "http://127.0.0.1:18090", 101},
      {"/stream/gifts" + t, "http://localhost:18090", 101},
      {"/stream/chat" + t, "", 101},  // a program, not a web page
      {"/stream/chat", "http://127.0.0.1:18090", 403},
      {"/stream/chat?token=nope", "http://127.0.0.1:18090", 403},
      {"/stream/chat" + t, "http://evil.example", 403},
      {"/stream/chat" + t, "null", 403},
      {"/stream/chat" + t, "http://127.0.0.1:18091", 403},
      {"/stream/chat" + t, "https://127.0.0.1:18090", 403},
      {"/stream/chat" + t, "http://127.0.0.1:18090.evil.example", 403},
      {"/stream/other" + t, "", 404},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckStream(c.resource, c.origin, kToken, kPort).status, c.status) << c.resource << " " << c.origin;
  // Besides the status, CheckStream reports which stream was asked for.
  EXPECT_EQ(CheckStream("/stream/gifts" + t, "", kToken, kPort).kind, StreamKind::kGifts);
}

// Values are percent-decoded ("%63" is 'c', "%23" is '#'), and a key must match whole, so "tokenx"
// and "xtoken" don't count as "token".
TEST(OverlayAccess, QueryValuesArePercentDecoded) {
  EXPECT_EQ(QueryValue("a=1&token=ab%63d&b=2", "token"), "abcd");
  EXPECT_EQ(QueryValue("color=%23ff0000", "color"), "#ff0000");
  EXPECT_EQ(QueryValue("tokenx=1&xtoken=2", "token"), "");
  EXPECT_EQ(QueryValue("", "token"), "");
}

// The first load in a fresh settings file enables the overlay, uses the default port, creates a
// token and writes both keys back; later loads reuse that token.
TEST(OverlaySettings, TokenIsMadeOnceWellFormedAndKept) {
  qrtest::ScopedHome home;
  qrba::InitSettingsFile(home.path(), "Untitled.ini");
  const OverlaySettings first = LoadOverlaySettings();
  EXPECT_TRUE(first.enabled);
  EXPECT_EQ(first.port, kDefaultOverlayPort);
  EXPECT_TRUE(IsWellFormedToken(first.token)) << first.token;
  EXPECT_EQ(LoadOverlaySettings().token, first.token) << "made once per installation";
  EXPECT_EQ(win::ReadProfileString(qrba::SettingsFile(), "Overlay", "Token", ""), first.token);
  EXPECT_EQ(win::ReadProfileString(qrba::SettingsFile(), "Overlay", "Enable", ""), "1");
  EXPECT_NE(MakeOverlayToken(), MakeOverlayToken());

  // A hand-edited token that is short or could break a page is replaced.
  for (const char* bad : {"short", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcde\""}) {
    // Each bad token (too short, upper case, or ending in a quote) is replaced on the next load
    // with a new well-formed one.
    win::WriteProfileString(qrba::SettingsFile(), "Overlay", "Token", bad);
    const std::string token = LoadOverlaySettings().token;
    EXPECT_TRUE(IsWellFormedToken(token)) << bad;
    EXPECT_NE(token, bad);
  }
  // 70000 doesn't fit a port, so loading falls back to the default port; "Enable" set to "0" turns
  // the overlay off.
  win::WriteProfileString(qrba::SettingsFile(), "Overlay", "Port", "70000");
  win::WriteProfileString(qrba::SettingsFile(), "Overlay", "Enable", "0");
  EXPECT_EQ(LoadOverlaySettings().port, kDefaultOverlayPort);
  EXPECT_FALSE(LoadOverlaySettings().enabled);
  // StoreOverlayPort writes the port that the next load returns.
  StoreOverlayPort(18095);
  EXPECT_EQ(LoadOverlaySettings().port, 18095);
}

// Capacity 3 and five pushes (n = 0..4): the two oldest are dropped and the batch is the JSON
// array [2, 3, 4]. Taking empties the queue, and an empty queue yields "[]".
TEST(OverlayQueues, AClientQueueKeepsTheNewestAndBatchesThemAsOneArray) {
  ClientQueue queue(3);
  for (int i = 0; i < 5; ++i) queue.Push(std::make_shared<const std::string>("{\"n\":" + std::to_string(i) + "}"));
  EXPECT_EQ(queue.Dropped(), 2u);
  const Json::Value batch = Parse(queue.TakeBatch());
  ASSERT_EQ(batch.size(), 3u);
  EXPECT_EQ(batch[0]["n"].asInt(), 2);
  EXPECT_EQ(batch[2]["n"].asInt(), 4);
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.TakeBatch(), "[]");
}

TEST(OverlayQueues, TheFeedTakesLinesOnlyWhileActiveAndKeepsTheNewest) {
  OverlayFeed feed(4);
  chat::StructuredLine line;
  line.name = u"x";
  feed.OnLine(line);
  EXPECT_TRUE(feed.Take().empty()) << "no server: nothing gathers";
  EXPECT_FALSE(feed.Wanted()) << "the dispatcher builds no lines for nobody";
  feed.SetActive(true);
  EXPECT_TRUE(feed.Wanted());
  for (int i = 0; i < 10; ++i) {
    line.name = u"n" + win::Utf8ToUtf16(std::to_string(i));
    feed.OnLine(line);
  }
  const auto taken = feed.Take();
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken.front().line.name, u"n6");
  EXPECT_EQ(taken.back().line.name, u"n9");
  // Each taken entry carries the time it was taken in.
  EXPECT_GT(taken.back().time_ms, 0);
  EXPECT_EQ(feed.Dropped(), 6u);
  EXPECT_TRUE(feed.Take().empty());
}

// Each hostile string must come back from the parsed JSON exactly as it went in, as name, tag and
// text run alike. The emoticon run is sent as its text plus its code.
TEST(OverlayJson, OutsideTextTravelsAsExactStrings) {
  const std::u16string hostile[] = {u"<img src=x onerror=alert(1)>", u"</script><script>alert(1)</script>",
                                    u"\"quoted\" & 'single' \\ back", u"line\nbreak\u0001", u"中文[微笑]"};
  for (const std::u16string& text : hostile) {
    chat::StructuredLine line;
    line.kind = chat::StructuredLine::Kind::kChat;
    line.name = text;
    line.role = u"[房主]";
    line.tags = {text, u"[Lv3级]"};
    line.text = {{text, -1}, {u"[微笑]", 0}};
    line.name_colour = u"#5abefe";
    const Json::Value event = Parse(EventJson(line, 1234));
    const std::string utf8 = win::Utf16ToUtf8(text);
    EXPECT_EQ(event["type"].asString(), "chat");
    EXPECT_EQ(event["t"].asInt64(), 1234);
    EXPECT_EQ(event["name"].asString(), utf8);
    EXPECT_EQ(event["tags"][0].asString(), utf8);
    EXPECT_EQ(event["text"][0]["text"].asString(), utf8);
    EXPECT_EQ(event["text"][1]["emoticon"].asString(), "[微笑]");
    EXPECT_EQ(event["text"][1]["code"].asInt(), 0);
    EXPECT_EQ(event["colours"]["name"].asString(), "#5abefe");
  }
  // A gift line carries the gift's name, this send's count and the running total as separate
  // fields, and is classed as a gift event.
  chat::StructuredLine gift;
  gift.kind = chat::StructuredLine::Kind::kGift;
  gift.gift = u"荧光棒";
  gift.count = 3;
  gift.total = 5;
  const Json::Value event = Parse(EventJson(gift, 1));
  EXPECT_EQ(event["type"].asString(), "gift");
  EXPECT_EQ(event["gift"].asString(), "荧光棒");
  EXPECT_EQ(event["count"].asInt(), 3);
  EXPECT_EQ(event["total"].asInt(), 5);
  EXPECT_TRUE(IsGiftEvent(gift));
  // The hello message carries the font colour it was given.
  EXPECT_EQ(Parse(HelloJson(16, "#123456"))["font_colour"].asString(), "#123456");
}

}  // namespace
