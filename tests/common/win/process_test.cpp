#include "common/win/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_env.h"

using namespace qr;

namespace {

namespace fs = std::filesystem;

// The helper under the updater's name, in a folder whose name has a space.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_ / "a b");
    fs::copy_file(WIN_PEER_PATH, program_);
  }

  std::string Expected(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& a : args) text += "arg " + a + "\n";
    return text + "cwd " + fs::current_path().string() + "\nfd 0\nfd 1\nfd 2\n";
  }

  qrtest::ScopedHome home_;
  const std::string program_ = home_ / "a b/updata.exe";
  const std::string args_file_ = home_ / "args.txt";
  qrtest::ScopedEnv args_env_{"WIN_PEER_ARGS_FILE", args_file_.c_str()};
};

TEST_F(ProcessTest, ArgumentsArriveAsGivenAndTheWaitEndsWithTheProgram) {
  // A descriptor that would leak into the child if inheritance were not cut.
  const int leaky = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  qrtest::ScopedEnv slow("WIN_PEER_SLEEP_MS", "300");
  auto process = win::Process::Start(program_, {"http://h/download/update.json", "a\"b c"});
  close(leaky);
  ASSERT_TRUE(process);
  EXPECT_EQ(process->Wait(), 3);  // the helper exits with its argument count
  // Written after the child's pause, just before it ended: the wait covered it.
  EXPECT_EQ(qrtest::ReadFileText(args_file_), Expected({program_, "http://h/download/update.json", "a\"b c"}));
  EXPECT_EQ(process->Wait(), 3);
}

TEST_F(ProcessTest, WithoutArgumentsTheProgramRunsAloneAndIsReapedWhenLetGo) {
  auto process = win::Process::Start(program_);
  ASSERT_TRUE(process);
  const pid_t pid = process->pid();
  process.reset();  // not waited for
  ASSERT_TRUE(qrtest::WaitUntil([&] { return qrtest::ReadFileText(args_file_).find("fd 2") != std::string::npos; }));
  EXPECT_EQ(qrtest::ReadFileText(args_file_), Expected({program_}));
  // No zombie is left behind.
  EXPECT_TRUE(qrtest::WaitUntil([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
}

TEST_F(ProcessTest, AMissingProgramDoesNotStart) {
  const std::string missing = home_ / "missing.exe";
  EXPECT_FALSE(win::Process::Start(missing, {"x"}));
  EXPECT_FALSE(win::Process::Start("", {"x"}));
  EXPECT_FALSE(win::Process::StartOpenFile(-1, "x"));
}

// What runs is the file that was opened, even when its path names another file by then.
TEST_F(ProcessTest, AnOpenFileRunsWhatWasOpenedNotWhatThePathNamesNow) {
  const int fd = open(program_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  fs::rename(program_, program_ + ".old");
  qrtest::WriteFileText(program_, "#!/bin/sh\necho planted > \"$WIN_PEER_ARGS_FILE\"\n");
  fs::permissions(program_, fs::perms::owner_all);
  auto process = win::Process::StartOpenFile(fd, "updata.exe", {"http://h/x"});
  close(fd);
  ASSERT_TRUE(process);
  EXPECT_EQ(process->Wait(), 2);
  // Its descriptor 3 is the file it runs from; nothing else of ours is open there.
  EXPECT_EQ(qrtest::ReadFileText(args_file_), Expected({"updata.exe", "http://h/x"}) + "fd 3\n");
}

}  // namespace
