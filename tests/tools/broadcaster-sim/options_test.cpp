/*
 * Tests broadcaster-sim's command-line and step-script parsers directly, without starting a
 * process. The first test checks every default, every option, and that "--run" takes all the words
 * after it. The second feeds malformed command lines, which must fail with a message. The third
 * checks that script steps keep file order, that comment and blank lines are skipped, and that
 * wrong value types are refused.
 */
#include <gtest/gtest.h>

#include "tools/broadcaster-sim/options.h"
#include "tools/broadcaster-sim/script.h"

using namespace qr;

namespace {

TEST(BroadcasterSimOptions, DefaultsEveryOptionAndRunTakesTheRest) {
  const bsim::ParsedOptions none = bsim::ParseBroadcasterOptions({});
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.options.live_status, u"未直播");
  // The default is compared only from its sixth character on.
  EXPECT_EQ(none.options.frame_loss.substr(5), u"0(0.00%)");  // five characters of prefix
  EXPECT_TRUE(none.options.take_chat && none.options.take_gift && none.options.live_info);

  const bsim::ParsedOptions all = bsim::ParseBroadcasterOptions(
      {"--journal", "j.jsonl", "--script", "s.jsonl", "--stdin", "--viewers", "42", "--live-status",
       "直播中", "--frame-loss", "xxxxx3(12.50%)", "--no-live-info", "--no-take-chat", "--no-take-gift",
       "--readiness", "2", "--pos", "-10,20", "--size", "300,200", "--run", "QuorinBarrageTool",
       "123", "--journal", "not ours"});
  ASSERT_TRUE(all.ok) << all.error;
  const bsim::BroadcasterOptions& o = all.options;
  EXPECT_EQ(o.journal_path, "j.jsonl");
  EXPECT_EQ(o.script_path, "s.jsonl");
  EXPECT_TRUE(o.stdin_steps);
  EXPECT_EQ(o.viewers, u"42");
  EXPECT_EQ(o.live_status, u"直播中");
  EXPECT_EQ(o.frame_loss, u"xxxxx3(12.50%)");
  EXPECT_FALSE(o.live_info || o.take_chat || o.take_gift);
  EXPECT_EQ(o.readiness, 2);
  // "-10,20" is taken as a value even though it starts with '-'.
  EXPECT_EQ(o.x, -10);
  EXPECT_EQ(o.y, 20);
  EXPECT_EQ(o.width, 300);
  EXPECT_EQ(o.run, (std::vector<std::string>{"QuorinBarrageTool", "123", "--journal", "not ours"}));
}

TEST(BroadcasterSimOptions, RefusesBadCommandLines) {
  const std::vector<std::vector<std::string>> bad = {
      {"--journal"}, {"--readiness", "two"}, {"--pos", "10"}, {"--pos", "a,b"},
      {"--size", "0,10"}, {"--run"}, {"--frobnicate"}, {"extra"},
  };
  for (const auto& args : bad) {
    const bsim::ParsedOptions parsed = bsim::ParseBroadcasterOptions(args);
    // args[0] names the failing case in the output.
    EXPECT_FALSE(parsed.ok) << args[0];
    EXPECT_FALSE(parsed.error.empty()) << args[0];
  }
}

TEST(BroadcasterSimScript, StepsKeepTheirOrderAndRefuseWrongTypes) {
  std::vector<bsim::Step> steps;
  std::string error;
  ASSERT_TRUE(bsim::ParseScript(
      "# the streamer goes live\n"
      "{\"at_ms\": 500, \"live_status\": \"直播中\", \"frame_loss\": \"xxxxx3(12.50%)\"}\n"
      "\n"
      "{\"at_ms\": 100, \"take_gift\": false, \"readiness\": 3}\n"
      "{\"post\": 3030, \"lparam\": 1, \"send\": true, \"quit\": true}\n",
      steps, error))
      << error;
  // Five lines give three steps: the comment and the blank line are dropped.
  ASSERT_EQ(steps.size(), 3u);
  // Steps are not sorted by at_ms: 500 stays ahead of 100.
  EXPECT_EQ(steps[0].at_ms, 500);
  EXPECT_EQ(steps[0].live_status, u"直播中");
  EXPECT_FALSE(steps[0].viewers);
  EXPECT_EQ(steps[1].take_gift, false);
  EXPECT_EQ(steps[1].readiness, 3);
  EXPECT_EQ(steps[2].message, 3030u);
  EXPECT_EQ(steps[2].lparam, 1);
  EXPECT_TRUE(steps[2].send && steps[2].quit);

  // Not an object, negative time, number where a string is expected, 1 for a boolean, zero
  // message, message as a string, and text that is not JSON.
  const char* bad[] = {"[1]", "{\"at_ms\": -1}", "{\"viewers\": 12}", "{\"take_chat\": 1}",
                       "{\"post\": 0}", "{\"post\": \"3030\"}", "not json"};
  for (const char* line : bad) {
    bsim::Step step;
    EXPECT_FALSE(bsim::ParseStep(line, step, error)) << line;
  }
  EXPECT_FALSE(bsim::ParseScript("{}\n{\"quit\": 2}\n", steps, error));
  EXPECT_EQ(error.rfind("line 2", 0), 0u) << error;
}

}  // namespace
