// The debug log is read once per process, so this program holds its only test.
#include "qrtvassit/push/debug_log.h"

#include <gtest/gtest.h>

#include "support/test_env.h"

using namespace qr;

namespace {

// The message carries an embedded newline and the salt's value. The expected line shows the salt
// replaced by *** and the newline turned into a space.
TEST(DebugLog, WritesOneLinePerEventUnderTheDataFolderAndNeverTheSalt) {
  qrtest::ScopedHome home;
  const char* salt = "Zq8sT1vK0pLm4xYw";
  qrtest::ScopedEnv salt_env("QRBA_SIGNING_SALT", salt);
  qrtest::ScopedEnv on(qrba::kDebugLogVariable, "1");

  qrba::DebugLog(std::string("push: token over ") + salt + "\nand a second line");
  qrba::DebugLog("core: shut down in 3 ms");

  const std::string path = qrba::DebugLogPath();
  // ScopedHome supplies the home folder that the log path is built under.
  EXPECT_EQ(path, home / ".local/share/QuorinBarrageTool/debug.log");
  const std::string text = qrtest::ReadFileText(path);
  EXPECT_EQ(text.find(salt), std::string::npos) << text;
  EXPECT_NE(text.find("push: token over *** and a second line\n"), std::string::npos) << text;
  EXPECT_NE(text.find("core: shut down in 3 ms\n"), std::string::npos) << text;
  // Two newlines in all: each DebugLog call writes exactly one line, even when the message had a
  // line break.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

}  // namespace
