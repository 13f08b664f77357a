// The scenarios and answers files that ship with platform-sim (and the demo's room) are
// ones it accepts: it starts on each of them instead of refusing the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tools/platform-sim/sim_harness.h"

namespace {

std::string Source(const std::string& path) { return std::string(std::getenv("QR_SOURCE_DIR")) + "/" + path; }

TEST(ShippedScenarios, PlatformSimAcceptsEveryOne) {
  const std::vector<std::vector<std::string>> runs = {
      {"--scenario", Source("resources/demo/scenario.jsonl")},
      {"--scenario", Source("tools/platform-sim/scenarios/co_streaming.jsonl")},
      {"--scenario", Source("tools/platform-sim/scenarios/pk.jsonl")},
      {"--answers", Source("tools/platform-sim/scenarios/pk_running_answers.json")},
  };
  for (const auto& args : runs) {
    qrtest::PlatformSim sim(args);
    EXPECT_TRUE(sim.ready()) << args[1];
  }
}

}  // namespace
