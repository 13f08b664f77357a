/*
 * Checks, across two processes, that creating a named mutex reports whether the name already
 * existed and whether the caller owns it. A peer process in "objects" mode takes or drops the same
 * name on stdin commands. The test process takes it through Take, which wraps Create and collects
 * the existed flag.
 */
#include "common/win/named_mutex.h"

#include <gtest/gtest.h>

#include <signal.h>

#include "support/test_env.h"
#include "tests/common/win/peer_process.h"

using namespace qr;

namespace {

using qrtest::PeerProcess;

class NamedMutexTest : public ::testing::Test {
 protected:
  qrtest::ScopedHome home_;
};

struct Taken {
  std::unique_ptr<win::NamedMutex> mutex;
  bool existed = false;
};

Taken Take(const std::string& name) {
  Taken t;
  t.mutex = win::NamedMutex::Create(name, &t.existed);
  return t;
}

TEST_F(NamedMutexTest, ASecondHolderHearsItExistedUntilTheFirstIsKilled) {
  PeerProcess peer({"objects"});
  peer.WriteLine("mutex QRLauncherMutex");
  ASSERT_EQ(peer.WaitFor("mutex"), "new");
  {
    Taken second = Take("QRLauncherMutex");
    ASSERT_TRUE(second.mutex);
    EXPECT_TRUE(second.existed);
    EXPECT_FALSE(second.mutex->owned());
  }
  // SIGKILL ends the holder without letting it close anything, yet the name must still come free;
  // reaping with Wait makes sure the peer is gone before the next Take.
  peer.Kill(SIGKILL);
  ASSERT_TRUE(peer.Wait());
  Taken after = Take("QRLauncherMutex");
  ASSERT_TRUE(after.mutex);
  EXPECT_FALSE(after.existed);
  EXPECT_TRUE(after.mutex->owned());
}

TEST_F(NamedMutexTest, TheNameLivesWhileAnyHolderKeepsIt) {
  Taken first = Take("Single");
  ASSERT_TRUE(first.mutex);
  EXPECT_FALSE(first.existed);
  PeerProcess peer({"objects"});
  peer.WriteLine("mutex Single");
  ASSERT_EQ(peer.WaitFor("mutex"), "existed");
  first.mutex.reset();
  EXPECT_TRUE(Take("Single").existed);  // the peer still has it open
  peer.WriteLine("close-all");
  ASSERT_TRUE(peer.WaitFor("closed"));
  // After close-all the peer holds nothing and the test dropped its own, so a fresh Take finds no
  // name.
  EXPECT_FALSE(Take("Single").existed);
  peer.WriteLine("quit");
  auto status = peer.Wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);  // a clean exit: nothing leaked
}

}  // namespace
