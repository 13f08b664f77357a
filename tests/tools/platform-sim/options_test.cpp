/*
 * Checks the platform-sim command-line parser. With no arguments it gives the fixed default ports,
 * single-run scenarios and no push fault. When all options are given together, every one lands in
 * SimOptions. Each malformed command line is refused with a non-empty error text. A ParsedOptions'
 * options are meant for use only when its ok flag is set.
 */
#include "tools/platform-sim/options.h"

#include <gtest/gtest.h>

using namespace qr;

namespace {

using sim::ParseSimOptions;

TEST(PlatformSimOptions, DefaultsAndEveryOption) {
  const sim::ParsedOptions none = ParseSimOptions({});
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.options.http_port, 18080);
  EXPECT_EQ(none.options.ws_port, 18081);
  EXPECT_FALSE(none.options.scenario_once);
  EXPECT_EQ(none.options.push_fault, sim::PushFault::kNone);

  // --serve-rate comes after the --serve options yet applies to every served file. --serve-unsized
  // adds a served file that is marked unsized.
  const sim::ParsedOptions all = ParseSimOptions(
      {"--http-port", "0", "--ws-port", "65535", "--journal", "j.jsonl", "--answers", "a.json",
       "--scenario", "s.jsonl", "--scenario-loop", "--serve", "/download/x.exe=/tmp/a=b.bin",
       "--serve", "/help.html=h", "--serve-unsized", "/u.exe=u.bin", "--serve-rate", "2048",
       "--push-fault", "no-heartbeat-reply"});
  ASSERT_TRUE(all.ok) << all.error;
  const sim::SimOptions& o = all.options;
  EXPECT_EQ(o.http_port, 0);
  EXPECT_EQ(o.ws_port, 65535);
  EXPECT_EQ(o.journal_path, "j.jsonl");
  EXPECT_EQ(o.answers_path, "a.json");
  EXPECT_EQ(o.scenario_path, "s.jsonl");
  EXPECT_TRUE(o.scenario_loop);
  EXPECT_EQ(o.push_fault, sim::PushFault::kNoHeartbeatReply);
  ASSERT_EQ(o.served.size(), 3u);
  EXPECT_EQ(o.served[0].url_path, "/download/x.exe");
  EXPECT_EQ(o.served[0].file, "/tmp/a=b.bin");  // split at the first '='
  EXPECT_EQ(o.served[1].url_path, "/help.html");
  EXPECT_FALSE(o.served[1].unsized);
  EXPECT_EQ(o.served[2].url_path, "/u.exe");
  EXPECT_TRUE(o.served[2].unsized);
  for (const sim::ServedFile& f : o.served) EXPECT_EQ(f.bytes_per_second, 2048) << f.url_path;
}

TEST(PlatformSimOptions, RefusesBadCommandLines) {
  // Refused: a missing value, a port outside 0..65535, non-numeric or negative numbers, and serve
  // specs without a leading slash, without '=' or without a file. Also refused are an unknown
  // option, a stray argument, both scenario modes at once, and an unknown push fault.
  const std::vector<std::vector<std::string>> bad = {
      {"--http-port"},           {"--http-port", "65536"},      {"--http-port", "-1"},
      {"--ws-port", "12x"},      {"--serve", "noslash=f"},      {"--serve", "/path"},
      {"--serve", "/path="},     {"--frobnicate"},              {"extra"},
      {"--scenario-once", "--scenario-loop"},
      {"--serve-rate", "-5"},    {"--serve-rate", "fast"},      {"--serve-unsized", "/path"},
      {"--push-fault", "sometimes"}, {"--push-fault"},
  };
  for (const auto& args : bad) {
    const sim::ParsedOptions parsed = ParseSimOptions(args);
    EXPECT_FALSE(parsed.ok) << args[0];
    EXPECT_FALSE(parsed.error.empty()) << args[0];
  }
}

}  // namespace
