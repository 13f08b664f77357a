/*
 * Tests win::SharedBlock, a named memory block shared between processes whose backing file is
 * found with win::detail::SharedObjectPath. A PeerProcess child, driven by text commands such as
 * "block-open", "block-write" and "close-all", opens the same name. The tests check that what one
 * side writes the other reads, that sizes must match, and that a block left by a killed process is
 * not reopened. They also check that a name goes away with its last holder and that names stay
 * apart per runtime folder. The root-only test forks a child as uid 65534 to show that another
 * user can neither create nor open the files.
 */
#include "common/win/shared_block.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "common/win/named_object.h"
#include "support/test_env.h"
#include "tests/common/win/peer_process.h"

using namespace qr;

namespace {

using qrtest::PeerProcess;

class SharedBlockTest : public ::testing::Test {
 protected:
  qrtest::ScopedHome home_;
};

// Reads the block as a C string, so the text stops at the first zero byte; a freshly created block
// reads as empty.
std::string TextOf(const win::SharedBlock& block) { return static_cast<const char*>(block.data()); }

void Write(win::SharedBlock& block, const std::string& text) {
  // Copies the terminating zero as well, so TextOf sees exactly text; text.size() + 1 must fit in
  // the block.
  std::memcpy(block.data(), text.c_str(), text.size() + 1);
}

// Looks at the backing file itself rather than opening the block, so it also sees a file that
// OpenExisting refuses.
bool ShmExists(const std::string& name) {
  return qrtest::FileExists(win::detail::SharedObjectPath("block", name));
}

// Runs `attempt` in a child process under another uid; its result is the child's.
bool AsOtherUser(const std::function<bool()>& attempt) {
  const pid_t pid = fork();
  if (pid == 0) {
    // setgroups(0, nullptr) drops the supplementary groups the root parent had, so only uid and
    // gid 65534 remain.
    const bool ok = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
    _exit(!ok ? 2 : attempt() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit code 2 fails the test here, but the return value counts it the same as a false attempt.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become another user";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SharedBlockTest, WhatOneProcessWritesAnotherReads) {
  auto block = win::SharedBlock::OpenOrCreate("QRDMShareData", 1580);
  ASSERT_TRUE(block);
  EXPECT_TRUE(block->created());
  EXPECT_EQ(block->size(), 1580u);
  Write(*block, "直播状态 written here");

  // The peer is a separate process in "objects" mode. WaitFor yields its reply for the given key,
  // or nothing.
  PeerProcess peer({"objects"});
  peer.WriteLine("block-open QRDMShareData 1580");
  EXPECT_EQ(peer.WaitFor("block"), "opened");
  peer.WriteLine("block-read");
  EXPECT_EQ(peer.WaitFor("read"), "直播状态 written here");
  peer.WriteLine("block-write and back");
  ASSERT_TRUE(peer.WaitFor("written"));
  EXPECT_EQ(TextOf(*block), "and back");

  // The holders expect 1580 bytes: a bigger view of it is refused, never mapped past its end.
  EXPECT_FALSE(win::SharedBlock::OpenOrCreate("QRDMShareData", 2860));
  // A size one byte off is refused as well, and so is a name nobody created.
  EXPECT_FALSE(win::SharedBlock::OpenExisting("QRDMShareData", 1581));
  EXPECT_FALSE(win::SharedBlock::OpenExisting("QRLiveInfoShareData", 2860));
}

TEST_F(SharedBlockTest, ABlockLeftByAKilledCreatorIsNotFoundAndIsRecreatedFresh) {
  PeerProcess peer({"objects"});
  peer.WriteLine("block-create Stale 64");
  ASSERT_EQ(peer.WaitFor("block"), "created");
  peer.WriteLine("block-write left behind");
  ASSERT_TRUE(peer.WaitFor("written"));
  {
    auto seen = win::SharedBlock::OpenExisting("Stale", 64);
    ASSERT_TRUE(seen);
    EXPECT_EQ(TextOf(*seen), "left behind");
  }
  // SIGKILL gives the peer no chance to remove its file, which is the case under test.
  peer.Kill(SIGKILL);
  ASSERT_TRUE(peer.Wait());
  EXPECT_TRUE(ShmExists("Stale"));  // the dead process could not remove it

  // The file is still there, yet OpenExisting treats it as gone, and OpenOrCreate reports created
  // with empty content instead of "left behind".
  EXPECT_FALSE(win::SharedBlock::OpenExisting("Stale", 64));
  auto fresh = win::SharedBlock::OpenOrCreate("Stale", 64);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->created());
  EXPECT_EQ(TextOf(*fresh), "");
}

TEST_F(SharedBlockTest, TheNameDisappearsWithItsLastHolder) {
  PeerProcess peer({"objects"});
  auto mine = win::SharedBlock::OpenOrCreate("Shared", 32);
  ASSERT_TRUE(mine);
  peer.WriteLine("block-open Shared 32");
  ASSERT_EQ(peer.WaitFor("block"), "opened");
  // Dropping our handle leaves the peer as the only holder.
  mine.reset();
  EXPECT_TRUE(win::SharedBlock::OpenExisting("Shared", 32));  // the peer still holds it
  peer.WriteLine("close-all");
  ASSERT_TRUE(peer.WaitFor("closed"));
  // After the last holder closes, the backing file is gone, not only our view of it.
  EXPECT_FALSE(ShmExists("Shared"));
  EXPECT_FALSE(win::SharedBlock::OpenExisting("Shared", 32));
  peer.WriteLine("quit");
  auto status = peer.Wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);  // a clean exit: nothing leaked
}

TEST_F(SharedBlockTest, NamesAreSeparatePerRuntimeFolderAndOddNamesStayInside) {
  // A name with a backslash, slashes and ".." opens and reopens as itself. The %2E spelling is a
  // different name, and an empty name or a 300-character name is refused.
  auto block = win::SharedBlock::OpenOrCreate("Local\\a/../b", 16);
  ASSERT_TRUE(block);
  EXPECT_TRUE(win::SharedBlock::OpenExisting("Local\\a/../b", 16));
  EXPECT_FALSE(win::SharedBlock::OpenExisting("Local\\a/%2E%2E/b", 16));
  EXPECT_FALSE(win::SharedBlock::OpenOrCreate("", 16));
  EXPECT_FALSE(win::SharedBlock::OpenOrCreate(std::string(300, 'n'), 16));

  qrtest::TempDir other_session;
  // Pointing XDG_RUNTIME_DIR at another folder hides the block, so names are looked up under the
  // current runtime folder.
  qrtest::ScopedEnv runtime("XDG_RUNTIME_DIR", other_session.path().c_str());
  EXPECT_FALSE(win::SharedBlock::OpenExisting("Local\\a/../b", 16));
}

TEST_F(SharedBlockTest, AnotherUserCanNeitherTakeANameFirstNorOpenOurBlock) {
  if (getuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  // The paths are computed before anything exists. The event name is probed alongside the block
  // name.
  const std::string path = win::detail::SharedObjectPath("block", "QRDMShareData");
  const std::string event_path = win::detail::SharedObjectPath("event", "QRDMShareDataREvent");
  ASSERT_FALSE(path.empty());
  // Before we create them: the names cannot be made by someone else.
  EXPECT_FALSE(AsOtherUser([&] {
    // O_CREAT | O_EXCL succeeds only if the other user may create a new file under that name.
    return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666) >= 0 ||
           open(event_path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666) >= 0;
  }));
  auto block = win::SharedBlock::OpenOrCreate("QRDMShareData", 1580);
  ASSERT_TRUE(block);
  EXPECT_TRUE(block->created());
  Write(*block, "private");
  // Once they exist: not readable, not replaceable.
  EXPECT_FALSE(AsOtherUser([&] {
    // Either reading the file or deleting it as the other user would make the lambda true.
    return open(path.c_str(), O_RDONLY) >= 0 || unlink(path.c_str()) == 0;
  }));
  EXPECT_EQ(TextOf(*block), "private");
}

}  // namespace
