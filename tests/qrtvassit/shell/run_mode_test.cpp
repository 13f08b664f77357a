/*
 * Checks that RecordStartup, given an argc/argv pair, decides between standalone and embedded mode
 * and records the room number and the argument text. It also checks that the show command is read
 * from QRBA_SHOW when RecordStartup runs. Every call overwrites what the previous call recorded.
 */
#include "qrtvassit/shell/run_mode.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_env.h"

using namespace qr;

namespace {

TEST(RunMode, CommandLineDecidesModeAndRoom) {
  const struct {
    std::vector<const char*> args;
    bool standalone;
    int32_t room;
    std::u16string argument;
  } cases[] = {
      {{"QuorinBarrageTool", "123"}, false, 123, u"123"},
      {{"QuorinBarrageTool", "  123abc"}, false, 123, u"  123abc"},
      {{"QuorinBarrageTool", "abc"}, false, 0, u"abc"},
      {{"QuorinBarrageTool"}, true, 0, u""},
      {{"QuorinBarrageTool", "99999999999"}, false, 2147483647, u"99999999999"},
      {{"QuorinBarrageTool", "12", "34"}, false, 12, u"12 34"},
  };
  for (const auto& c : cases) {
    // No argument means standalone. Otherwise the room is the leading number after any spaces, 0
    // when there is none and capped at 2147483647, and the arguments are joined with single
    // spaces.
    qrba::RecordStartup(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(qrba::IsStandaloneMode(), c.standalone) << c.args.size();
    EXPECT_EQ(qrba::StartupRoomNumber(), c.room);
    EXPECT_EQ(qrba::StartupArgument(), c.argument);
  }
}

TEST(RunMode, ShowCommandComesFromTheEnvironment) {
  const char* argv[] = {"x"};
  {
    qrtest::ScopedEnv unset("QRBA_SHOW", nullptr);
    qrba::RecordStartup(1, argv);
    EXPECT_EQ(qrba::StartupShowCommand(), 1);
  }
  qrtest::ScopedEnv hidden("QRBA_SHOW", "0");
  qrba::RecordStartup(1, argv);
  EXPECT_EQ(qrba::StartupShowCommand(), 0);
}

}  // namespace
