#include "common/win/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/test_env.h"

using namespace qr;

namespace {

// "p<child>_<i>", built by appending (g++ 12 warns falsely on "p" + std::to_string(...)).
std::string ChildKey(int child, int i) {
  std::string key = "p";
  key.append(std::to_string(child)).append("_").append(std::to_string(i));
  return key;
}

using qrtest::ReadFileText;
using qrtest::WriteFileText;

TEST(Profile, ReadsDefaultsAndIntegers) {
  qrtest::TempDir dir;
  const std::string f = dir / "a.ini";
  EXPECT_EQ(win::ReadProfileInt(f, "S", "k", 42u), 42u);  // no file
  WriteFileText(f, "[QrbaCfg]\nabc=abc\nbig=3000000000\nneg=-5\nlead=  12x\nwrap=4294967297\n");
  EXPECT_EQ(win::ReadProfileInt(f, "QrbaCfg", "missing", 7u), 7u);
  EXPECT_EQ(win::ReadProfileInt(f, "QrbaCfg", "abc", 7u), 0u);
  EXPECT_EQ(win::ReadProfileInt(f, "QrbaCfg", "big", 0u), 3000000000u);
  EXPECT_EQ(static_cast<int32_t>(win::ReadProfileInt(f, "QrbaCfg", "neg", 0u)), -5);
  EXPECT_EQ(win::ReadProfileInt(f, "QrbaCfg", "lead", 0u), 12u);
  EXPECT_EQ(win::ReadProfileInt(f, "QrbaCfg", "wrap", 0u), 1u);
  EXPECT_EQ(win::ReadProfileInt(f, "qrbacfg", "BIG", 0u), 3000000000u);
  EXPECT_EQ(win::ReadProfileInt(f, "Other", "big", 9u), 9u);
  // Signed reads: a negative default comes back as it was given, and so does a stored one.
  EXPECT_EQ(win::ReadProfileSignedInt(f, "QrbaCfg", "missing", -1), -1);
  EXPECT_EQ(win::ReadProfileSignedInt(f, "QrbaCfg", "neg", 0), -5);
  EXPECT_EQ(win::ReadProfileSignedInt(f, "QrbaCfg", "abc", -1), 0);
  EXPECT_EQ(win::ReadProfileSignedInt(f, "QrbaCfg", "big", 0), -1294967296);  // wraps
}

TEST(Profile, StringReadsCutToTheBuffer) {
  qrtest::TempDir dir;
  const std::string f = dir / "a.ini";
  WriteFileText(f, "[s]\nname = \"你好世界\" \ncolor=#fdfdfd\r\n");
  EXPECT_EQ(win::ReadProfileString(f, "S", "NAME", ""), "你好世界");
  EXPECT_EQ(win::ReadProfileString(f, "s", "name", "", 3), "你好");
  EXPECT_EQ(win::ReadProfileString(f, "s", "color", "x"), "#fdfdfd");
  EXPECT_EQ(win::ReadProfileString(f, "s", "none", "dflt"), "dflt");
}

TEST(Profile, WriteKeepsEveryOtherLine) {
  qrtest::TempDir dir;
  const std::string f = dir / "a.ini";
  WriteFileText(f,
                "; leading comment\n[First]\nA=1\n\n[QrbaCfg]\n; keep me\nroomid=0\nuid=9\n\n"
                "[Last]\nz=2\n");
  ASSERT_TRUE(win::WriteProfileString(f, "qrbacfg", "ROOMID", "666"));
  ASSERT_TRUE(win::WriteProfileString(f, "QrbaCfg", "FrontSize", "12"));
  ASSERT_TRUE(win::WriteProfileString(f, "New", "k", "v"));
  EXPECT_EQ(ReadFileText(f),
            "; leading comment\n[First]\nA=1\n\n[QrbaCfg]\n; keep me\nROOMID=666\nuid=9\n"
            "FrontSize=12\n\n[Last]\nz=2\n[New]\nk=v\n");
}

// A byte-order mark is no part of the first line, and a write keeps it: dropping it
// would turn a second mark's line into a section header and shadow the written key.
TEST(Profile, WriteKeepsTheByteOrderMark) {
  qrtest::TempDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* name;
    std::string text;
    std::string after;
  } cases[] = {
      {"one mark", bom + "[QrbaCfg]\nFrontSize=3\n", bom + "[QrbaCfg]\nFrontSize=17\n"},
      {"two marks", bom + bom + "[QrbaCfg]\nFrontSize=3\n",
       bom + bom + "[QrbaCfg]\nFrontSize=3\n[QrbaCfg]\nFrontSize=17\n"},
  };
  for (const auto& c : cases) {
    const std::string f = dir / c.name;
    WriteFileText(f, c.text);
    ASSERT_TRUE(win::WriteProfileString(f, "QrbaCfg", "FrontSize", "17")) << c.name;
    EXPECT_EQ(ReadFileText(f), c.after) << c.name;
    EXPECT_EQ(win::ReadProfileInt(f, "QrbaCfg", "FrontSize", 0), 17u) << c.name;
  }
}

TEST(Profile, WriteCreatesFileAndRejectsMultiLineValues) {
  qrtest::TempDir dir;
  const std::string f = dir / "new.ini";
  ASSERT_TRUE(win::WriteProfileInt(f, "QrbaCfg", "roomid", 666));
  EXPECT_EQ(ReadFileText(f), "[QrbaCfg]\nroomid=666\n");
  EXPECT_FALSE(win::WriteProfileString(f, "QrbaCfg", "x", "a\n[Evil]\nk=v"));
  EXPECT_FALSE(win::WriteProfileString(dir / "no/such/folder.ini", "S", "k", "v"));
}

// A name that would change the file's structure is refused like a multi-line value: no
// new section appears and no key is cut at an equals sign.
// A file the user made read-only (or cannot read) is never replaced: the write fails
// and the file keeps its bytes and its mode. Checked by the mode bits, so it holds for
// an administrator too.
TEST(Profile, WriteFailsOnAFileThatCannotBeWrittenAndLeavesItAlone) {
  qrtest::TempDir dir;
  const std::string original = "[QrbaCfg]\nroomid=123\nFrontSize=14\n";
  for (const mode_t mode : {mode_t{0444}, mode_t{0400}, mode_t{0000}}) {
    const std::string f = dir / "ro.ini";
    std::filesystem::remove(f);
    WriteFileText(f, original);
    ASSERT_EQ(chmod(f.c_str(), mode), 0);
    EXPECT_FALSE(win::WriteProfileString(f, "QrbaCfg", "FrontSize", "20")) << mode;
    EXPECT_FALSE(win::WriteProfileInt(f, "QrbaCfg", "EXitTime", 5)) << mode;
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    ASSERT_EQ(chmod(f.c_str(), 0644), 0);
    EXPECT_EQ(ReadFileText(f), original) << mode;
    // Writable again: the write goes through and keeps the other lines.
    EXPECT_TRUE(win::WriteProfileString(f, "QrbaCfg", "FrontSize", "20")) << mode;
    EXPECT_EQ(ReadFileText(f), "[QrbaCfg]\nroomid=123\nFrontSize=20\n");
  }
}

TEST(Profile, WriteRefusesNamesThatWouldBreakTheLine) {
  qrtest::TempDir dir;
  const std::string f = dir / "names.ini";
  const std::string before = "[QrbaCfg]\nroomid=666\n";
  const struct {
    const char* section;
    const char* key;
  } cases[] = {
      {"QrbaCfg", "k2\n[Evil]\nx"}, {"QrbaCfg", "k2\r[Evil]"}, {"QrbaCfg", "a=b"},
      {"QrbaCfg", "[Evil]"},          {"S]\n[Evil", "x"},        {"S\r\n[Evil]", "x"},
      {"S]x", "k"},
  };
  for (const auto& c : cases) {
    WriteFileText(f, before);
    EXPECT_FALSE(win::WriteProfileString(f, c.section, c.key, "v")) << c.section << "/" << c.key;
    EXPECT_EQ(ReadFileText(f), before) << c.section << "/" << c.key;
  }
  EXPECT_FALSE(win::FindProfileValue(f, "Evil", "x").has_value());
  EXPECT_FALSE(win::FindProfileValue(f, "QrbaCfg", "a").has_value());
  // Names with other punctuation are fine and read back whole.
  ASSERT_TRUE(win::WriteProfileString(f, "Odd [1", "a.b-c[2]", "v"));
  EXPECT_EQ(win::ReadProfileString(f, "odd [1", "A.B-C[2]", ""), "v");
}

// Two processes each write 200 distinct keys into one file at the same time.
TEST(ProfileIntegration, ConcurrentWritersLoseNothing) {
  qrtest::TempDir dir;
  const std::string f = dir / "shared.ini";
  WriteFileText(f, "[Keep]\nx=1\n");
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      bool ok = true;
      for (int i = 0; i < 200; ++i) {
        ok &= win::WriteProfileInt(f, "QrbaCfg", ChildKey(c, i), i);
      }
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 200; ++i) {
      const std::string key = ChildKey(c, i);
      EXPECT_EQ(win::ReadProfileInt(f, "QrbaCfg", key, 999999u), static_cast<uint32_t>(i)) << key;
    }
  }
  EXPECT_EQ(win::ReadProfileInt(f, "Keep", "x", 0u), 1u);
  // Well formed: two section headers and 401 key lines, no stray temp files.
  const std::string text = ReadFileText(f);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 403);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // the file and its lock file
}

}  // namespace
