// Clock placeholders in canned answers.
#include <gtest/gtest.h>

#include "tools/platform-sim/answer_clock.h"

namespace {

// Only {now}, {now-N} and {now+N} are filled. As a whole quoted string the quotes go, leaving a
// JSON number; inside other text the quotes stay. An unclosed brace, other operators, other names
// and an offset without digits stay as written.
TEST(AnswerClock, PlaceholdersFollowTheClock) {
  constexpr int64_t kNow = 1700000000;
  const std::pair<const char*, const char*> cases[] = {
      {R"({"t":"{now}"})", R"({"t":1700000000})"},
      {R"({"t":"{now-1}","u":"{now+300}"})", R"({"t":1699999999,"u":1700000300})"},
      {R"({"s":"at {now+2} s"})", R"({"s":"at 1700000002 s"})"},
      {R"({"s":"{now","x":"{now*2}","y":"{nowhere}"})", R"({"s":"{now","x":"{now*2}","y":"{nowhere}"})"},
      {R"({"s":"{now-}"})", R"({"s":"{now-}"})"},
      {"no placeholder", "no placeholder"},
  };
  for (const auto& [body, filled] : cases) EXPECT_EQ(qr::sim::FillClock(body, kNow), filled) << body;
}

}  // namespace
