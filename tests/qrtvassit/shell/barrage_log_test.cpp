/*
 * Tests the barrage log helpers: the space-padded day file names and time stamps, the byte limit
 * on one entry, the folder chosen by mode and by the installed marker, and appending to the day's
 * file across close and reopen. Paths are built under the home a ScopedHome gives, so no test
 * touches real folders.
 */
#include "qrtvassit/shell/barrage_log.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/win/folders.h"
#include "support/test_env.h"

using namespace qr;

namespace {

// tm_year counts from 1900 and tm_mon from 0, so At(2016, 3, 5) stores 116, 2 and 5.
std::tm At(int year, int month, int day, int h = 0, int m = 0, int s = 0) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
  t.tm_hour = h, t.tm_min = m, t.tm_sec = s;
  return t;
}

TEST(BarrageLog, NamesAndStampsAreSpacePadded) {
  // Fields under ten are padded with a space, not a zero: month 3 gives "- 3".
  EXPECT_EQ(qrba::BarrageLogFileName(At(2016, 3, 5)), "2016- 3- 5.log");
  EXPECT_EQ(qrba::BarrageLogFileName(At(2027, 1, 1)), "2027- 1- 1.log");
  EXPECT_EQ(qrba::FormatBarrageLogEntry(At(2027, 1, 1, 9, 5, 7), "\r\nline"),
            "[ 9: 5: 7]:\r\nline\n");
}

TEST(BarrageLog, OverLongEntryIsCutWithoutSplittingACharacter) {
  const std::string text(3000, 'x');
  const std::string entry = qrba::FormatBarrageLogEntry(At(2027, 1, 1, 23, 59, 59), text);
  // 3000 bytes pass the limit, so the entry is cut to exactly kMaxLogEntryBytes and still ends in
  // its newline.
  EXPECT_EQ(entry.size(), qrba::kMaxLogEntryBytes);
  EXPECT_EQ(entry.back(), '\n');
  std::string chinese;
  for (int i = 0; i < 1000; ++i) chinese += "你";  // 3 bytes each
  const std::string cut = qrba::FormatBarrageLogEntry(At(2027, 1, 1), chinese);
  EXPECT_LE(cut.size(), qrba::kMaxLogEntryBytes);
  // The stamp takes 11 bytes and the newline 1, so the rest must be a multiple of 3.
  EXPECT_EQ((cut.size() - 1 - 11) % 3, 0u);  // whole characters after "[ 0: 0: 0]:"
}

TEST(BarrageLog, FolderByModeAndAppendAcrossOpens) {
  qrtest::ScopedHome home;
  const std::string exe_folder = home / "install";
  win::CreateFolders(exe_folder);
  // Mode false logs beside the executable; mode true logs under the data folder and creates it.
  EXPECT_EQ(qrba::PrepareBarrageLogFolder(false, exe_folder), exe_folder + "/BarrageLog");
  EXPECT_EQ(qrba::PrepareBarrageLogFolder(true, exe_folder),
            home / ".local/share/QuorinBarrageTool/BarrageLog");
  EXPECT_TRUE(win::FolderExists(home / ".local/share/QuorinBarrageTool/BarrageLog"));

  const std::string path = qrba::OpenTodaysBarrageLog(false, exe_folder);
  ASSERT_EQ(path.rfind(exe_folder + "/BarrageLog/", 0), 0u);
  qrba::WriteBarrageLogEntry("first");
  qrba::CloseBarrageLog();
  // This write is dropped; reopening on the same day returns the same path and appends, so the
  // file holds exactly two lines.
  qrba::WriteBarrageLogEntry("dropped while closed");
  EXPECT_EQ(qrba::OpenTodaysBarrageLog(false, exe_folder), path);
  qrba::WriteBarrageLogEntry("second");
  qrba::CloseBarrageLog();
  const std::string text = qrtest::ReadFileText(path);
  EXPECT_NE(text.find("]:first\n"), std::string::npos);
  EXPECT_NE(text.find("]:second\n"), std::string::npos);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(BarrageLog, InstalledProgramLogsUnderTheDataFolder) {
  qrtest::ScopedHome home;
  const std::string exe_folder = home / "usr/libexec/quorintool";
  win::CreateFolders(exe_folder);
  // With the marker beside the executable, even mode false logs under the QuorinTool data folder
  // and makes nothing beside the executable.
  qrtest::WriteFileText(exe_folder + "/" + qrba::kInstalledMarker, "");
  EXPECT_EQ(qrba::PrepareBarrageLogFolder(false, exe_folder),
            home / ".local/share/QuorinTool/BarrageLog");
  EXPECT_FALSE(win::PathExists(exe_folder + "/BarrageLog"));
}

}  // namespace
