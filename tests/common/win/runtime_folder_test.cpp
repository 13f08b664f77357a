#include "common/win/runtime_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/test_env.h"

using namespace qr;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(RuntimeFolder, IsAPrivateFolderUnderTheUsersRuntimeDirectory) {
  qrtest::ScopedHome home;
  const std::string expected = home / "run/quorin";
  EXPECT_EQ(win::RuntimeFolder(), expected);
  EXPECT_EQ(ModeOf(expected), 0700u);
  chmod(expected.c_str(), 0755);
  EXPECT_EQ(win::RuntimeFolder(), expected);
  EXPECT_EQ(ModeOf(expected), 0700u);
  EXPECT_EQ(win::RuntimeSubfolder("windows"), expected + "/windows");
  EXPECT_EQ(ModeOf(expected + "/windows"), 0700u);
}

TEST(RuntimeFolder, WithoutAUsableRuntimeDirectoryFallsBackUnderTmp) {
  qrtest::ScopedHome home;
  const std::string fallback = "/tmp/quorin-run-" + std::to_string(getuid());
  {
    qrtest::ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(win::RuntimeFolder(), fallback);
  }
  qrtest::ScopedEnv relative("XDG_RUNTIME_DIR", "run");
  EXPECT_EQ(win::RuntimeFolder(), fallback);
  EXPECT_EQ(ModeOf(fallback), 0700u);
}

TEST(RuntimeFolder, AFolderOfSomeoneElseOrALinkIsRefused) {
  qrtest::ScopedHome home;
  const std::string folder = home / "run/quorin";
  ASSERT_TRUE(symlink((home / "elsewhere").c_str(), folder.c_str()) == 0);
  ASSERT_EQ(mkdir((home / "elsewhere").c_str(), 0700), 0);
  EXPECT_EQ(win::RuntimeFolder(), "");
  EXPECT_EQ(win::RuntimeSubfolder("windows"), "");

  if (getuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
  ASSERT_EQ(unlink(folder.c_str()), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  EXPECT_EQ(win::RuntimeFolder(), "");
}

}  // namespace
