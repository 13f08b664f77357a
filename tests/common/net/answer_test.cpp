// Reading API answers whatever shape they arrive in, and the shared room record.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/net/api_answer.h"
#include "common/net/room_info.h"

using namespace qr;

namespace {

Json::Value Parse(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(net::ParseApiAnswer(text, v)) << text;
  return v;
}

TEST(ApiAnswer, ParsesWithCommentsAndRejectsWhatIsNoJson) {
  EXPECT_EQ(Parse("/* note */ {\"status\": 1} // end")["status"].asInt(), 1);
  EXPECT_TRUE(Parse("[]").isArray());
  Json::Value v;
  for (const std::string bad : {"", "   ", "{", "{\"a\":}", "garbage"}) {
    EXPECT_FALSE(net::ParseApiAnswer(bad, v)) << bad;
  }
  // Nesting past the parser's limit is no answer, not a crash.
  EXPECT_FALSE(net::ParseApiAnswer(std::string(100000, '['), v));
}

TEST(ApiAnswer, IntegerAndTextOfEveryMemberType) {
  const Json::Value root = Parse(R"({
    "int": 1, "neg": -7, "real": 200.9, "text": " 12abc", "bad_text": "x1", "yes": true,
    "null": null, "array": [1], "object": {"a": 1}, "huge": 1e300, "big": 18446744073709551615})");
  struct Case {
    const char* member;
    int64_t integer;
    std::string text;  // "*": the library's rendering of a fraction, not ours to fix
  };
  const Case cases[] = {
      {"int", 1, "1"},
      {"neg", -7, "-7"},
      {"real", 200, "*"},
      {"text", 12, " 12abc"},
      {"bad_text", 0, "x1"},
      {"yes", 1, "true"},
      {"null", 0, ""},
      {"array", 0, ""},
      {"object", 0, ""},
      {"missing", 0, ""},
      {"huge", INT64_MAX, "*"},
      {"big", INT64_MAX, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    const Json::Value& member = net::AnswerMember(root, c.member);
    EXPECT_EQ(net::AnswerInteger(member), c.integer) << c.member;
    if (c.text != "*") {
      EXPECT_EQ(net::AnswerText(member), c.text) << c.member;
    }
  }
  // Members of something that is no object read as null.
  EXPECT_TRUE(net::AnswerMember(Parse("[1,2]"), "status").isNull());
  EXPECT_TRUE(net::AnswerMember(Parse("\"text\""), "status").isNull());
}

// The writer keeps alternating two names until the reader has looked many times while it
// ran, so the reads overlap the writes however the threads are scheduled.
TEST(RoomInfo, ReadersNeverSeeAHalfWrittenName) {
  constexpr int kMinWrites = 20000;
  constexpr int kMinReads = 2000;
  net::RoomInfo room;
  const std::u16string a(300, u'a');
  const std::u16string b(40, u'b');
  std::atomic<int> reads{0};
  std::atomic<bool> done{false};
  int last = -1;
  std::thread writer([&] {
    int i = 0;
    // Ends on a long name, so the last write is the one that must remain.
    for (; i < kMinWrites || reads.load() < kMinReads || i % 2 != 0; ++i) {
      room.set_owner_name(i % 2 ? a : b);
      room.set_cid(i);
    }
    last = i - 1;
    done = true;
  });
  bool torn = false;
  while (!done) {
    const std::u16string name = room.owner_name();
    torn |= !(name.empty() || name == a || name == b);
    ++reads;
  }
  writer.join();
  EXPECT_FALSE(torn);
  EXPECT_GE(reads.load(), kMinReads);
  EXPECT_EQ(room.snapshot().cid, last);
  EXPECT_EQ(room.snapshot().owner_name, a);
}

}  // namespace
