// The overlay server on a real loopback socket: what it serves and refuses, how lines
// reach the pages' streams, and what it does with a client that stops reading.
#include "qrtvassit/overlay/overlay_server.h"

#include <arpa/inet.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "common/win/text.h"
#include "common/win/profile.h"
#include "qrtvassit/overlay/event_json.h"
#include "qrtvassit/overlay/overlay_service.h"
#include "qrtvassit/shell/settings_store.h"
#include "support/test_env.h"
#include "tests/qrtvassit/overlay/socket_client.h"

using namespace qr;
using namespace qr::overlay;
using namespace std::chrono_literals;
using overlaytest::HttpExchange;
using overlaytest::HttpGet;
using overlaytest::StatusOf;
using overlaytest::WsClient;

namespace {

// The token every request in these tests presents.
const std::string kToken = "00112233445566778899aabbccddeeff";

// Records a non-fatal failure naming the text if it isn't JSON, then returns the value read.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
  return value;
}

// A chat line with a single plain text run; -1 marks it as text, whereas an emoticon run has a
// code of 0 or more.
chat::StructuredLine Chat(const std::string& name, const std::string& text) {
  chat::StructuredLine line;
  line.kind = chat::StructuredLine::Kind::kChat;
  line.name = win::Utf8ToUtf16(name);
  line.text = {{win::Utf8ToUtf16(text), -1}};
  return line;
}

// A gift line of one 荧光棒 whose running total is given, so the gift stream can be checked for that
// total.
chat::StructuredLine Gift(const std::string& name, int64_t total) {
  chat::StructuredLine line;
  line.kind = chat::StructuredLine::Kind::kGift;
  line.name = win::Utf8ToUtf16(name);
  line.gift = u"荧光棒";
  line.count = 1;
  line.total = total;
  return line;
}

class OverlayServerTest : public ::testing::Test {
 protected:
  // Forces the test token and supplies a hello with font size 18 when none is given. It starts the
  // server, then reads back the port it ended up on to build the matching origin. Every test calls
  // this before opening any stream.
  void Start(OverlayServerOptions options = {}) {
    options.token = kToken;
    if (!options.hello) options.hello = [] { return HelloJson(18, "#abcdef"); };
    server_ = std::make_unique<OverlayServer>(feed_, options);
    std::string error;
    ASSERT_TRUE(server_->Start(error)) << error;
    port_ = server_->Port();
    origin_ = "http://127.0.0.1:" + std::to_string(port_);
  }
  // The request path for a stream of the given kind, carrying the token.
  std::string Stream(const char* kind) { return std::string("/stream/") + kind + "?token=" + kToken; }

  // Reads messages until one holds an event with this name; returns every event read.
  static std::vector<Json::Value> ReadUntil(WsClient& client, const std::string& name) {
    // Reads at most 200 messages and stops early when a read fails. Messages that aren't arrays,
    // such as the hello, are skipped. Each array is a batch whose events are all kept, and reading
    // stops after the batch that holds `name`.
    std::vector<Json::Value> events;
    for (int i = 0; i < 200; ++i) {
      const auto message = client.Read();
      if (!message) break;
      const Json::Value value = Parse(*message);
      if (!value.isArray()) continue;
      bool found = false;
      for (const auto& event : value) {
        events.push_back(event);
        found = found || event["name"].asString() == name;
      }
      if (found) break;
    }
    return events;
  }

  // Lines the test pushes here are what the server sends out to the streams.
  OverlayFeed feed_;
  std::unique_ptr<OverlayServer> server_;
  uint16_t port_ = 0;
  std::string origin_;
};

TEST_F(OverlayServerTest, ServesItsPagesWithTheTokenAndRefusesEverythingElse) {
  Start();
  const std::string page = HttpGet(port_, "/chat?token=" + kToken);
  EXPECT_EQ(StatusOf(page), 200) << page;
  EXPECT_NE(page.find("Content-Security-Policy: default-src 'none'"), std::string::npos) << page;
  EXPECT_NE(page.find("X-Content-Type-Options: nosniff"), std::string::npos);
  EXPECT_EQ(StatusOf(HttpGet(port_, "/gifts?token=" + kToken)), 200);
  EXPECT_EQ(StatusOf(HttpGet(port_, "/chat")), 403);
  EXPECT_EQ(StatusOf(HttpGet(port_, "/chat?token=00112233445566778899aabbccddeefe")), 403);
  EXPECT_EQ(StatusOf(HttpGet(port_, "/etc/passwd?token=" + kToken)), 404);
  // Only GET is served; a POST for a valid page gives 405.
  EXPECT_EQ(StatusOf(HttpExchange(port_, "POST /chat?token=" + kToken +
                                             " HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab")),
            405);
  // Oversized requests never reach a page: a large body, a huge header.
  const std::string big_body = "GET /chat?token=" + kToken + " HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" +
                               std::string(100000, 'a');
  // A 100000-byte body or a 40000-byte header must not be answered with a page.
  EXPECT_NE(StatusOf(HttpExchange(port_, big_body)), 200);
  const std::string big_header = "GET /chat?token=" + kToken + " HTTP/1.1\r\nHost: x\r\nX-Pad: " +
                                 std::string(40000, 'a') + "\r\n\r\n";
  EXPECT_NE(StatusOf(HttpExchange(port_, big_header)), 200);
  // The refusals above are counted; at least four of them must show.
  EXPECT_GE(server_->Counters().refused, 4u);
}

TEST_F(OverlayServerTest, StreamsNeedTheTokenAndTheOwnOriginAndAreCapped) {
  OverlayServerOptions options;
  // A cap of 3 streams, so a fourth client is turned away.
  options.max_clients = 3;
  Start(options);
  struct Case {
    std::string resource;
    std::string origin;
    int status;
  } cases[] = {
      {"/stream/chat", origin_, 403},
      {Stream("chat"), "http://evil.example", 403},
      {Stream("chat"), "http://127.0.0.1:1", 403},
      {Stream("nothing"), origin_, 404},
  };
  for (const Case& c : cases) {
    WsClient client;
    EXPECT_EQ(client.Open(port_, c.resource, c.origin), c.status) << c.resource << " from " << c.origin;
  }
  WsClient clients[3];
  for (WsClient& client : clients) ASSERT_EQ(client.Open(port_, Stream("chat"), origin_), 101);
  // The counter is updated by the server after the handshake, so the test waits for it instead of
  // reading it at once.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return server_->Counters().streams_now == 3; }));
  WsClient one_too_many;
  // While three streams are open, a fourth gets 503, not 101.
  EXPECT_EQ(one_too_many.Open(port_, Stream("chat"), origin_), 503);
  clients[0].Close();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return server_->Counters().streams_now == 2; }));
  // Closing one stream frees a slot, and the refused client object can open a stream again, here
  // of the other kind.
  EXPECT_EQ(one_too_many.Open(port_, Stream("gifts"), origin_), 101);
}

TEST_F(OverlayServerTest, LinesReachEachStreamInOrderAfterTheHelloAndLateStreamsGetTheNewest) {
  Start();
  WsClient chat, gifts;
  ASSERT_EQ(chat.Open(port_, Stream("chat"), origin_), 101);
  ASSERT_EQ(gifts.Open(port_, Stream("gifts"), origin_), 101);
  // The hello arrives before any event, carrying the font size from Start.
  const Json::Value hello = Parse(chat.Read().value_or(""));
  EXPECT_EQ(hello["type"].asString(), "hello");
  EXPECT_EQ(hello["font_size"].asInt(), 18);
  ASSERT_EQ(Parse(gifts.Read().value_or(""))["type"].asString(), "hello");
  ASSERT_TRUE(qrtest::WaitUntil([&] { return server_->Counters().streams_now == 2; }));

  feed_.OnLine(Chat("a", "one"));
  feed_.OnLine(Gift("g", 5));
  feed_.OnLine(Chat("b", "<img src=x onerror=alert(1)>"));
  feed_.OnLine(Chat("last", "three"));
  std::vector<std::string> names;
  for (const Json::Value& event : ReadUntil(chat, "last")) names.push_back(event["name"].asString());
  // The chat stream carries every kind of line, the gift included, in the order they were fed.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "g", "b", "last"}));
  const auto gift_events = ReadUntil(gifts, "g");
  ASSERT_EQ(gift_events.size(), 1u) << "the gift stream carries gifts only";
  EXPECT_EQ(gift_events[0]["total"].asInt(), 5);

  WsClient late;
  ASSERT_EQ(late.Open(port_, Stream("chat"), origin_), 101);
  ASSERT_TRUE(late.Read().has_value());  // hello
  // A stream opened after the lines were fed still receives all four after its hello, the hostile
  // text as an exact string.
  const auto replay = ReadUntil(late, "last");
  ASSERT_EQ(replay.size(), 4u);
  EXPECT_EQ(replay[2]["text"][0]["text"].asString(), "<img src=x onerror=alert(1)>");
}

TEST_F(OverlayServerTest, AClientThatStopsReadingIsDroppedWhileOthersGetTheNewestLines) {
  OverlayServerOptions options;
  // A client is dropped once 32 KiB wait unsent for more than 300 ms; the stalled client also
  // opens with 4096 as its fourth argument.
  options.stall_bytes = 32 * 1024;
  options.stall_limit_ms = 300;
  Start(options);
  WsClient stalled, reader;
  ASSERT_EQ(stalled.Open(port_, Stream("chat"), origin_, 4096), 101);
  ASSERT_EQ(reader.Open(port_, Stream("chat"), origin_), 101);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return server_->Counters().streams_now == 2; }));

  // The reader keeps up on a thread of its own; the stalled client never reads.
  std::atomic<bool> stop{false};
  std::atomic<int> last_seen{-1};
  // Parses each chat event's name as a number and records the latest, so the test can see how far
  // the reader has got.
  std::thread reading([&] {
    while (!stop) {
      const auto message = reader.Read(200ms);
      if (!message) continue;
      const Json::Value value = Parse(*message);
      for (const auto& event : value)
        if (event.isObject() && event["type"].asString() == "chat") last_seen = std::stoi(event["name"].asString());
    }
  });
  // Every round feeds 200 lines of about 400 bytes each, roughly 80 KB, well past the 32 KiB limit
  // for a client that never reads.
  const std::string padding(400, 'x');
  int n = 0;
  const bool dropped = qrtest::WaitUntil(
      [&] {
        for (int i = 0; i < 200; ++i) feed_.OnLine(Chat(std::to_string(n++), padding));
        return server_->Counters().stalled_dropped == 1;
      },
      60s);
  // How many lines were fed before the drop, reported if the drop never happens.
  const int sent = n;
  EXPECT_TRUE(dropped) << "the stalled client is still held after " << sent << " lines";
  EXPECT_TRUE(qrtest::WaitUntil([&] { return stalled.PeerGoneWithoutReading(); }, 10s))
      << "the connection is reset, not left to close behind data it never reads";
  // `n` was already incremented past the last flood line, so this line's number comes after every
  // other line's.
  feed_.OnLine(Chat(std::to_string(n), "the end"));
  EXPECT_TRUE(qrtest::WaitUntil([&] { return last_seen == n; }, 10s)) << "the reader saw " << last_seen;
  stop = true;
  reading.join();
  // After the drop only the reading client remains counted.
  EXPECT_EQ(server_->Counters().streams_now, 1u);
  // Lines the stalled client never received show up as skipped events.
  EXPECT_GT(server_->Counters().events_skipped, 0u) << "the stalled client's queue kept only the newest";
}

TEST_F(OverlayServerTest, ListensOnTheLoopbackAddressOnly) {
  Start();
  const std::vector<std::string> others = overlaytest::OtherLocalAddresses();
  for (const std::string& address : others) {
    const int fd = overlaytest::Connect(address, port_);
    EXPECT_LT(fd, 0) << "reachable on " << address;
    if (fd >= 0) ::close(fd);
  }
  const int fd = overlaytest::Connect("127.0.0.1", port_);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
}

}  // namespace

namespace {

// A listening socket on a free loopback port, held while it lives.
class TakenPort {
 public:
  // Binds to port 0 on loopback so that the kernel picks a free port, listens so the port stays
  // taken, then reads back which port it got.
  TakenPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 1);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  // Closing the socket frees the port.
  ~TakenPort() { ::close(fd_); }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// With the stored port taken, the service takes a higher one within kPortsTried of it and writes
// it back to the settings. Its chat address is built from that port and the stored token. After
// Stop the address is empty, and with "Enable" at "0" Start fails and the service isn't running.
TEST(OverlayServiceTest, TakesTheNextFreePortWhenTheStoredOneIsTakenAndWritesItBack) {
  qrtest::ScopedHome home;
  qrba::InitSettingsFile(home.path(), "Untitled.ini");
  TakenPort taken;
  win::WriteProfileInt(qrba::SettingsFile(), "Overlay", "Port", taken.port());
  OverlayService service;
  ASSERT_TRUE(service.Start());
  EXPECT_GT(service.Port(), taken.port());
  EXPECT_LE(service.Port(), taken.port() + kPortsTried);
  EXPECT_EQ(win::ReadProfileSignedInt(qrba::SettingsFile(), "Overlay", "Port", 0), service.Port());
  const std::string token = win::ReadProfileString(qrba::SettingsFile(), "Overlay", "Token", "");
  EXPECT_EQ(service.ChatAddress(), "http://127.0.0.1:" + std::to_string(service.Port()) + "/chat?token=" + token);
  EXPECT_EQ(StatusOf(HttpGet(service.Port(), "/gifts?token=" + token)), 200);
  service.Stop();
  EXPECT_EQ(service.ChatAddress(), "");

  win::WriteProfileString(qrba::SettingsFile(), "Overlay", "Enable", "0");
  EXPECT_FALSE(service.Start()) << "switched off in the settings";
  EXPECT_FALSE(service.Running());
}

}  // namespace
