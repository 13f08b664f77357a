/*
 * Covers where settings live: ResolveDataFolder picks a per-mode folder under the home directory,
 * and InitSettingsFile creates profiles/<name> beneath a given folder, seeds it with roomid=666 in
 * the [QrbaCfg] section and makes SettingsFile() return its path. Scoped guards swap the home and
 * temp folders, so the empty-folder fallback and the case where no file can exist are covered too,
 * along with the wrap-around arithmetic of ExitTimeElapsed.
 */
#include "qrtvassit/shell/settings_store.h"

#include <gtest/gtest.h>

#include "common/win/folders.h"
#include "common/win/profile.h"
#include "support/test_env.h"

using namespace qr;

namespace {

using qrba::kSettingsSection;

TEST(SettingsStore, FirstStandaloneRunOnAFreshAccountCreatesEverything) {
  qrtest::ScopedHome home;  // no .local/share yet
  // The mode picks the folder name: QuorinBarrageTool when standalone, QuorinTool otherwise. The
  // missing .local/share and profiles folders are created on the way.
  const std::string folder = qrba::ResolveDataFolder(/*standalone=*/true);
  EXPECT_EQ(folder, home / ".local/share/QuorinBarrageTool");
  qrba::InitSettingsFile(folder, qrba::kSettingsFileName);
  const std::string file = home / ".local/share/QuorinBarrageTool/profiles/Untitled.ini";
  EXPECT_EQ(qrba::SettingsFile(), file);
  EXPECT_EQ(qrtest::ReadFileText(file), "[QrbaCfg]\nroomid=666\n");
  EXPECT_EQ(qrba::ResolveDataFolder(/*standalone=*/false), home / ".local/share/QuorinTool");
}

TEST(SettingsStore, RoomIdIsRepairedOnlyWhenItReadsZero) {
  const struct {
    const char* stored;
    uint32_t expected;
  } cases[] = {{"0", 666}, {"abc", 666}, {"123", 123}};
  for (const auto& c : cases) {
    qrtest::TempDir dir;
    win::CreateFolders(dir / "profiles");
    qrtest::WriteFileText(dir / "profiles/Untitled.ini",
                          std::string("[QrbaCfg]\nroomid=") + c.stored + "\nTransBack=0\n");
    // Only a roomid that reads as 0 is repaired, so text that parses to 0 gets 666 as well, while
    // TransBack=0 beside it is left as stored.
    qrba::InitSettingsFile(dir.path(), "Untitled.ini");
    EXPECT_EQ(win::ReadProfileInt(qrba::SettingsFile(), kSettingsSection, "roomid", 1), c.expected)
        << c.stored;
    EXPECT_EQ(win::ReadProfileInt(qrba::SettingsFile(), kSettingsSection, "TransBack", 1), 0u);
  }
}

TEST(SettingsStore, EmptyFolderNeverBecomesTheRoot) {
  qrtest::ScopedHome home;
  qrtest::ScopedEnv tmp("TMPDIR", home.path().c_str());
  // An empty folder is replaced by a new folder under $TMPDIR whose name starts with quorin-,
  // never by a path at the root.
  qrba::InitSettingsFile("", "Untitled.ini");
  EXPECT_EQ(qrba::SettingsFile().rfind(home.path() + "/quorin-", 0), 0u) << qrba::SettingsFile();
  EXPECT_TRUE(win::PathExists(qrba::SettingsFile()));
}

// Without any usable data folder (no home, and a temp folder that is a file) there is no
// settings file: reads give the caller's default, writes do nothing, and no path is formed
// at the file-system root.
TEST(SettingsStore, NoUsableFolderMeansNoSettingsFile) {
  qrtest::ScopedNoDataFolder no_data_folder;
  ASSERT_EQ(win::RoamingAppDataFolder(), "");
  for (const bool standalone : {true, false}) {
    EXPECT_EQ(qrba::ResolveDataFolder(standalone), "");
    qrba::InitSettingsFile(qrba::ResolveDataFolder(standalone), qrba::kSettingsFileName);
    EXPECT_EQ(qrba::SettingsFile(), "");
    EXPECT_EQ(win::ReadProfileInt(qrba::SettingsFile(), kSettingsSection, "roomid", 7), 7u);
    EXPECT_FALSE(win::WriteProfileInt(qrba::SettingsFile(), kSettingsSection, "FrontSize", 12));
  }
}

TEST(SettingsStore, UncreatableFileKeepsThePathAndEnds) {
  qrtest::TempDir dir;
  qrtest::WriteFileText(dir / "profiles", "a file where the folder should be");
  // Here profiles is a file, so the settings file cannot be created, yet SettingsFile still names
  // the path where it would be.
  qrba::InitSettingsFile(dir.path(), "Untitled.ini");
  EXPECT_EQ(qrba::SettingsFile(), dir / "profiles/Untitled.ini");
  EXPECT_FALSE(win::PathExists(qrba::SettingsFile()));
}

TEST(SettingsStore, ExitTimeTest) {
  const uint32_t now = 1'000'000;
  EXPECT_FALSE(qrba::ExitTimeElapsed(0, now));
  EXPECT_FALSE(qrba::ExitTimeElapsed(now - 100'000, now));  // 100 s
  EXPECT_FALSE(qrba::ExitTimeElapsed(now - 180'999, now));  // 180 s after the cut
  EXPECT_TRUE(qrba::ExitTimeElapsed(now - 181'000, now));
  // The gap is taken in unsigned 32-bit ticks, so an exit time later than now wraps to a huge gap.
  // In the next case, 0xFFFFFFFF - 999 against 50 000 gives 1 000 + 50 000 = 51 000, which is
  // under the 181 000 cut.
  EXPECT_TRUE(qrba::ExitTimeElapsed(now + 5'000, now));  // restarted since: wraps
  EXPECT_FALSE(qrba::ExitTimeElapsed(0xFFFFFFFFu - 999, 50'000));  // wrapped tick, 51 s
}

}  // namespace
