// Reading API answers whatever shape they arrive in, and the shared room record.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/net/api_answer.h"
#include "common/net/room_info.h"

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

TEST(RoomInfo, ReadersNeverSeeAHalfWrittenName) {
  net::RoomInfo room;
  const std::u16string a(300, u'a');
  const std::u16string b(40, u'b');
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) {
      room.set_owner_name(i % 2 ? a : b);
      room.set_cid(i);
    }
    done = true;
  });
  int reads = 0;
  while (!done) {
    const std::u16string name = room.owner_name();
    ASSERT_TRUE(name.empty() || name == a || name == b);
    ++reads;
  }
  writer.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(room.snapshot().cid, 19999);
  EXPECT_EQ(room.snapshot().owner_name, a);
}

}  // namespace
