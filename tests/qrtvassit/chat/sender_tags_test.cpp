/*
 * Checks ComputeSenderTags, which reads a push member JSON object into display tags for its
 * sender. The tests cover the role, which depends both on the message code and on the receiving
 * account's uid, as well as the guard, level, noble, badge and fans decorations, the name, and the
 * has_fans flag. Fields may arrive as numbers or strings. Missing or wrongly typed fields must
 * give empty tags rather than fail. Long texts are cut without splitting a surrogate pair.
 */
#include "qrtvassit/chat/sender_tags.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>

#include "qrtvassit/chat/message_codes.h"

using namespace qr;

namespace {

// The parse is checked with EXPECT_TRUE, so a malformed fixture fails the test instead of passing
// as a null value.
Json::Value Parse(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
  return value;
}

constexpr int32_t kOwnUid = 42;

// By default the member is read as a speak message received by account 42.
chat::SenderTags Tags(const std::string& member, int32_t code = chat::kCodeSpeak,
                      int32_t own_uid = kOwnUid) {
  return chat::ComputeSenderTags(Parse(member), code, own_uid);
}

// For speak, u"[房主]" wins over u"[房管]", which wins over u"[自己]". Gift ranks u"[房管]" first, join
// shows u"[房主]", and beans shows no role. Two listed uids get u"[超管]" on gift and join-alt codes
// but not on speak, and a uid with a trailing space matches neither.
TEST(SenderTags, RolePrecedenceDependsOnTheCode) {
  const struct {
    std::string member;
    int32_t code;
    std::u16string role;
  } cases[] = {
      {R"({"user":{"uid":"42"}})", chat::kCodeSpeak, u"[自己]"},
      {R"({"user":{"uid":"43"}})", chat::kCodeSpeak, u""},
      {R"({"user":{"uid":"42"},"extend":{"is_fg":"1"}})", chat::kCodeSpeak, u"[房管]"},
      {R"({"extend":{"is_fg":1,"is_zb":"1"}})", chat::kCodeSpeak, u"[房主]"},
      {R"({"extend":{"is_fg":"1","is_zb":"1"}})", chat::kCodeGift, u"[房管]"},
      {R"({"extend":{"is_zb":"1"}})", chat::kCodeJoin, u"[房主]"},
      {R"({"extend":{"is_zb":"1"}})", chat::kCodeBeans, u""},
      {R"({"user":{"uid":"15188166"},"extend":{"is_fg":"1"}})", chat::kCodeGift, u"[超管]"},
      {R"({"user":{"uid":"1870709"}})", chat::kCodeJoinAlt2, u"[超管]"},
      {R"({"user":{"uid":"15188166"},"extend":{"is_fg":"1"}})", chat::kCodeSpeak, u"[房管]"},
      {R"({"user":{"uid":"1870709 "}})", chat::kCodeGift, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Tags(c.member, c.code).role, c.role) << c.member;
}

// With own uid 0, a uid holding no digits counts as the own account, but a missing uid does not.
TEST(SenderTags, UidWithoutDigitsIsTheOwnAccountWhenOwnIdIsZero) {
  EXPECT_EQ(Tags(R"({"user":{"uid":"abc"}})", chat::kCodeSpeak, 0).role, u"[自己]");
  EXPECT_EQ(Tags(R"({"user":{}})", chat::kCodeSpeak, 0).role, u"");
}

// Guard values 1 and 2 are read from a number or a string, and 3 gives nothing. Level 0 is hidden.
// Noble levels 1 to 7 have names, and 8 or an empty string gives nothing. A badge needs an array
// whose first element is an object. Fans need both a name and a level, and level 0 still shows.
// The name must be a string.
TEST(SenderTags, DecorationsFromTheirFields) {
  const struct {
    std::string member;
    std::u16string chat::SenderTags::*field;
    std::u16string expected;
  } cases[] = {
      {R"({"extend":{"is_guard":1}})", &chat::SenderTags::guard, u"[守护骑士]"},
      {R"({"extend":{"is_guard":"2"}})", &chat::SenderTags::guard, u"[守护王子]"},
      {R"({"extend":{"is_guard":3}})", &chat::SenderTags::guard, u""},
      {R"({"user":{"level":0}})", &chat::SenderTags::level, u""},
      {R"({"user":{"level":"0"}})", &chat::SenderTags::level, u""},
      {R"({"user":{"level":"12"}})", &chat::SenderTags::level, u"[Lv12级]"},
      {R"({"user":{"level":{"a":1}}})", &chat::SenderTags::level, u""},
      {R"({"extend":{"noble_info":{"level":"7"}}})", &chat::SenderTags::noble, u"[皇帝]"},
      {R"({"extend":{"noble_info":{"level":1}}})", &chat::SenderTags::noble, u"[侠客]"},
      {R"({"extend":{"noble_info":{"level":"8"}}})", &chat::SenderTags::noble, u""},
      {R"({"extend":{"noble_info":{"level":""}}})", &chat::SenderTags::noble, u""},
      {R"({"badge":[]})", &chat::SenderTags::badge, u""},
      {R"({"badge":[1,{"name":"B"}]})", &chat::SenderTags::badge, u""},
      {R"({"badge":[{"name":"B"}]})", &chat::SenderTags::badge, u"[B]"},
      {R"({"badge":{"0":{"name":"B"}}})", &chat::SenderTags::badge, u""},
      {R"({"fans":{"name":"X","level":"0"}})", &chat::SenderTags::fans, u"[X0级]"},
      {R"({"fans":{"name":"X"}})", &chat::SenderTags::fans, u""},
      {R"({"fans":"X"})", &chat::SenderTags::fans, u""},
      {R"({"user":{"name":"名字"}})", &chat::SenderTags::name, u"名字"},
      {R"({"user":{"name":["x"]}})", &chat::SenderTags::name, u""},
      {R"({"user":"just text","extend":[1]})", &chat::SenderTags::name, u""},
  };
  // A pointer to member lets one table check each field.
  for (const auto& c : cases) EXPECT_EQ(Tags(c.member).*c.field, c.expected) << c.member;
}

// Fans level 0 still renders a tag, as shown above, but does not set has_fans.
TEST(SenderTags, HasFansOnlyAboveLevelZero) {
  EXPECT_FALSE(Tags(R"({"fans":{"name":"X","level":0}})").has_fans);
  EXPECT_TRUE(Tags(R"({"fans":{"name":"X","level":"3"}})").has_fans);
}

TEST(SenderTags, LongTextsAreCutOnACharacterBoundary) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  std::string name;
  for (int i = 0; i < 200; ++i) name += emoji;
  const auto tags = Tags(R"({"user":{"name":")" + name + R"("}})");
  // 200 emoji make 400 units, so a cut near 259 stops at the last whole pair.
  EXPECT_EQ(tags.name.size(), 258u);  // 259 would split a pair
}

}  // namespace
