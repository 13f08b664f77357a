/*
 * Checks where win::RuntimeFolder and win::RuntimeSubfolder put their folder and how they guard
 * it. Under a ScopedHome the folder is home / "run/quorin" with mode 0700, and it gets that mode
 * back after a chmod. A missing or relative XDG_RUNTIME_DIR moves it to a per-uid name in /tmp. A
 * symlink, or a folder owned by another uid, makes both calls return an empty string. The
 * root-only tests use fork and setuid to act as uid 65534.
 */
#include "common/win/runtime_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_env.h"

using namespace qr;

namespace {

// Returns only the permission bits. lstat does not follow a link, so a symlink reports its own
// mode, and if lstat fails the zeroed st makes the result 0.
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
  // Loosening the mode by hand and asking again shows that each call restores 0700, not only the
  // call that creates the folder.
  chmod(expected.c_str(), 0755);
  EXPECT_EQ(win::RuntimeFolder(), expected);
  EXPECT_EQ(ModeOf(expected), 0700u);
  EXPECT_EQ(win::RuntimeSubfolder("windows"), expected + "/windows");
  EXPECT_EQ(ModeOf(expected + "/windows"), 0700u);
}

TEST(RuntimeFolder, WithoutAUsableRuntimeDirectoryFallsBackUnderTmp) {
  qrtest::ScopedHome home;
  // The fallback is built from the real uid, e.g. /tmp/quorin-run-1000 for uid 1000.
  const std::string fallback = "/tmp/quorin-run-" + std::to_string(getuid());
  {
    qrtest::ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(win::RuntimeFolder(), fallback);
  }
  // A relative value is treated like an unset one and lands on the same /tmp name.
  qrtest::ScopedEnv relative("XDG_RUNTIME_DIR", "run");
  EXPECT_EQ(win::RuntimeFolder(), fallback);
  EXPECT_EQ(ModeOf(fallback), 0700u);
}

TEST(RuntimeFolder, AFolderOfSomeoneElseOrALinkIsRefused) {
  qrtest::ScopedHome home;
  const std::string folder = home / "run/quorin";
  // The link points at a real 0700 folder of the same user, so the refusal comes from the link
  // alone.
  ASSERT_TRUE(symlink((home / "elsewhere").c_str(), folder.c_str()) == 0);
  ASSERT_EQ(mkdir((home / "elsewhere").c_str(), 0700), 0);
  EXPECT_EQ(win::RuntimeFolder(), "");
  EXPECT_EQ(win::RuntimeSubfolder("windows"), "");

  if (getuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
  ASSERT_EQ(unlink(folder.c_str()), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // A plain folder with the expected mode that is owned by uid 65534 is refused too.
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  EXPECT_EQ(win::RuntimeFolder(), "");
}

// Another user made /tmp's name for a user first (it is world-writable): that user's
// processes meet in their home folder instead, never in the folder someone else owns.
TEST(RuntimeFolder, ANameTakenInTmpByAnotherUserFallsBackToTheHomeFolder) {
  if (getuid() != 0) GTEST_SKIP() << "playing two users needs root";
  constexpr uid_t kVictim = 65534;
  qrtest::TempDir home;
  ASSERT_EQ(chown(home.path().c_str(), kVictim, kVictim), 0);
  const std::string squatted = "/tmp/quorin-run-" + std::to_string(kVictim);
  // made_here records whether this test created the folder, so the test removes only a folder it
  // made itself.
  const bool made_here = mkdir(squatted.c_str(), 0777) == 0;  // "another user" (root here)
  struct stat st {};
  ASSERT_EQ(lstat(squatted.c_str(), &st), 0);
  // If uid 65534 already owns the name, there is no foreign owner to test against.
  if (st.st_uid == kVictim) GTEST_SKIP() << squatted << " already belongs to its user";
  const pid_t pid = fork();
  // The child points HOME at a folder owned by uid 65534 and unsets XDG_RUNTIME_DIR before
  // dropping to that uid. It exits 0 for the home answer, 1 for any other answer and 2 if it could
  // not change user.
  if (pid == 0) {
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    // setgid must come before setuid, because once the uid is dropped the process may no longer
    // change its group.
    if (setgid(kVictim) != 0 || setuid(kVictim) != 0) _exit(2);
    _exit(win::RuntimeFolder() == home.path() + "/.quorin-run" ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (made_here) rmdir(squatted.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
