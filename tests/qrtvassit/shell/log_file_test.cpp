/*
 * Exercises qrba::LogFile, which opens a UTF-16 path with access flags and a creation disposition,
 * then writes raw, narrow or wide text. Each test works in its own temporary folder and reads the
 * file back through the test helpers, so it checks both the return values and what reached the
 * disk. The last test also captures stderr to see how refused arguments are reported.
 */
#include "qrtvassit/shell/log_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/win/text.h"
#include "support/test_env.h"

using namespace qr;

namespace {

TEST(LogFile, WritesCountsAndDropsOverLongWideText) {
  qrtest::TempDir dir;
  const std::u16string path = win::Utf8ToUtf16(dir / "report.txt");
  qrba::LogFile log;
  EXPECT_EQ(log.Write("x", 1), -1);  // not open
  ASSERT_TRUE(log.Open(path.c_str(), qrba::LogFile::kWrite | qrba::LogFile::kShare,
                       qrba::LogFile::kCreateAlways));
  EXPECT_FALSE(log.HasWritten());
  EXPECT_TRUE(log.WriteNarrow("abc "));
  EXPECT_TRUE(log.WriteWide(u"崩溃报告"));
  const std::u16string huge(2500, u'好');  // 7500 UTF-8 bytes
  // Returns true even though none of this text reaches the file: BytesWritten stays 4 + 12, the
  // four narrow bytes plus four three-byte characters, and the read-back text ends after them.
  EXPECT_TRUE(log.WriteWide(huge.c_str()));
  EXPECT_TRUE(log.Flush());
  log.Close();
  EXPECT_TRUE(log.HasWritten());
  EXPECT_EQ(log.BytesWritten(), 4u + 12u);
  EXPECT_EQ(qrtest::ReadFileText(dir / "report.txt"), "abc 崩溃报告");
}

TEST(LogFile, DispositionsFollowTheClassicRules) {
  qrtest::TempDir dir;
  const std::u16string path = win::Utf8ToUtf16(dir / "f.txt");
  qrba::LogFile log;
  // kOpenExisting fails on a missing file, kCreateNew succeeds once and then fails because the
  // file now exists, and a null path is refused.
  EXPECT_FALSE(log.Open(path.c_str(), qrba::LogFile::kRead, qrba::LogFile::kOpenExisting));
  EXPECT_TRUE(log.Open(path.c_str(), qrba::LogFile::kWrite, qrba::LogFile::kCreateNew));
  log.Close();
  EXPECT_FALSE(log.Open(path.c_str(), qrba::LogFile::kWrite, qrba::LogFile::kCreateNew));
  EXPECT_FALSE(log.Open(nullptr, qrba::LogFile::kWrite, qrba::LogFile::kCreateNew));
}

// A missing path or buffer is refused and reported under unit "LogFile" with the argument's
// name.
TEST(LogFile, MissingPathOrBufferIsReportedByName) {
  qrtest::TempDir dir;
  const std::u16string path = win::Utf8ToUtf16(dir / "r.txt");
  qrba::LogFile log;
  ASSERT_TRUE(log.Open(path.c_str(), qrba::LogFile::kWrite, qrba::LogFile::kCreateAlways));
  const struct {
    const char* call;
    std::function<bool()> refused;
    const char* name;
  } cases[] = {
      {"Open", [&] { return !qrba::LogFile().Open(nullptr, qrba::LogFile::kWrite, qrba::LogFile::kCreateAlways); }, "lpFile"},
      {"Write", [&] { return log.Write(nullptr, 4) == -1; }, "lpBuffer"},
      {"WriteWide", [&] { return !log.WriteWide(nullptr); }, "lpBuffer"},
      {"WriteNarrow", [&] { return !log.WriteNarrow(nullptr); }, "lpBuffer"},
  };
  for (const auto& c : cases) {
    // Stderr is captured around each call on its own, so the report matched below comes from that
    // call only.
    testing::internal::CaptureStderr();
    const bool refused = c.refused();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(refused) << c.call;
    EXPECT_NE(report.find("LogFile: " + std::string(c.name) + " ("), std::string::npos)
        << c.call << ": " << report;
  }
  log.Close();
  EXPECT_FALSE(log.HasWritten());
  EXPECT_EQ(qrtest::ReadFileText(dir / "r.txt"), "");
}

}  // namespace
