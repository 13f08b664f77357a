/*
 * Spawns broadcaster-sim with a journal in a private folder. Its standard input comes from a pipe
 * that Step writes JSON lines into, and its standard output and error go to output.txt. Entries,
 * Texts and CountMessages reread and filter the journal on every call. WaitForExit reaps the child
 * once and caches the exit code, which Signal and the destructor check before signalling.
 */
#include "tests/tools/broadcaster-sim/broadcaster_sim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/tools/platform-sim/sim_harness.h"

extern char** environ;

namespace qrtest {

BroadcasterSimProcess::BroadcasterSimProcess(const std::vector<std::string>& args)
    : journal_(dir_ / "broadcaster.jsonl") {
  // "--stdin" comes before the caller's args so that a trailing "--run" can take all remaining
  // words.
  std::vector<std::string> all{BROADCASTER_SIM_PATH, "--journal", journal_, "--stdin"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The dup2 onto descriptor 0 drops close-on-exec for that copy only. The child's own write end
  // closes at exec, so the child sees end-of-file once the parent closes to_child_.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  const std::string out = dir_ / "output.txt";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The open onto descriptor 1 must come first, so that descriptor 2 duplicates output.txt.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[0]);
  to_child_ = pipe_fds[1];
}

BroadcasterSimProcess::~BroadcasterSimProcess() {
  // Closing the write end first gives the child end-of-file on its step input.
  if (to_child_ >= 0) close(to_child_);
  // Only a child that has not been reaped is signalled.
  if (pid_ > 0 && !exit_code_) {
    kill(pid_, SIGCONT);
    kill(pid_, SIGKILL);
    WaitForExit(std::chrono::seconds(10));
  }
}

bool BroadcasterSimProcess::WaitReady(std::chrono::milliseconds limit) {
  // Ready means the journal holds at least one "ready" entry.
  return WaitUntil([&] { return !Entries("ready").empty(); }, limit);
}

void BroadcasterSimProcess::Step(const std::string& json) {
  // The newline ends the step, since the child reads its steps one line each.
  const std::string line = json + "\n";
  [[maybe_unused]] ssize_t n = write(to_child_, line.data(), line.size());
}

std::vector<Json::Value> BroadcasterSimProcess::Entries(const std::string& kind) const {
  std::vector<Json::Value> found;
  for (const Json::Value& entry : ReadJournal(journal_)) {
    // Entries that are not objects are skipped.
    if (entry.isObject() && entry["kind"].asString() == kind) found.push_back(entry);
  }
  return found;
}

std::vector<std::string> BroadcasterSimProcess::Texts(const std::string& kind) const {
  std::vector<std::string> texts;
  for (const Json::Value& entry : Entries(kind)) texts.push_back(entry["text"].asString());
  return texts;
}

int BroadcasterSimProcess::CountMessages(uint32_t msg) const {
  int n = 0;
  for (const Json::Value& entry : Entries("message")) n += entry["msg"].asUInt() == msg;
  return n;
}

void BroadcasterSimProcess::Signal(int signal) {
  if (pid_ > 0 && !exit_code_) kill(pid_, signal);
}

std::optional<int> BroadcasterSimProcess::WaitForExit(std::chrono::milliseconds limit) {
  WaitUntil([&] {
    // With no child (pid_ ≤ 0) this returns at once, and the result stays empty.
    if (exit_code_ || pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    // Death by signal is encoded as 128 plus the signal number, so SIGKILL gives 137.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }, limit);
  return exit_code_;
}

}  // namespace qrtest
