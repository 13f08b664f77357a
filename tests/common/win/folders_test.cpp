/*
 * Checks how the roaming data folder is chosen on this platform. An absolute XDG_DATA_HOME wins.
 * Otherwise it is HOME's .local/share, created on demand. When neither is usable, it is a new
 * folder named with the quorin- prefix under TMPDIR.
 */
#include "common/win/folders.h"

#include <gtest/gtest.h>

#include "support/test_env.h"

using namespace qr;

namespace {

TEST(Folders, RoamingFolderIsCreatedUnderAFreshHome) {
  qrtest::ScopedHome home;
  EXPECT_FALSE(win::FolderExists(home / ".local/share"));
  EXPECT_EQ(win::RoamingAppDataFolder(), home / ".local/share");
  EXPECT_TRUE(win::FolderExists(home / ".local/share"));
}

TEST(Folders, XdgDataHomeWinsAndUnusableValuesFallBackToTemp) {
  qrtest::ScopedHome home;
  {
    qrtest::ScopedEnv xdg("XDG_DATA_HOME", (home / "xdg/data").c_str());
    EXPECT_EQ(win::RoamingAppDataFolder(), home / "xdg/data");
  }
  qrtest::ScopedEnv tmp("TMPDIR", home.path().c_str());
  // A home of the root counts as no home, and a relative XDG_DATA_HOME, set below, counts as
  // unset.
  qrtest::ScopedEnv no_home("HOME", "/");
  qrtest::ScopedEnv relative("XDG_DATA_HOME", "relative/path");
  const std::string folder = win::RoamingAppDataFolder();
  EXPECT_EQ(folder.rfind(home.path() + "/quorin-", 0), 0u) << folder;
  EXPECT_TRUE(win::FolderExists(folder));
}

TEST(Folders, ExecutableFolderHoldsTheTestBinary) {
  const std::string exe = win::ExecutablePath();
  EXPECT_EQ(exe.substr(0, win::ExecutableFolder().size()), win::ExecutableFolder());
  EXPECT_TRUE(win::PathExists(exe));
}

}  // namespace
