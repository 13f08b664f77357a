/*
 * Spawns a child program with pipes on its stdin and stdout, so a test can write command lines to
 * it, read reply lines under time limits, signal it and reap it. Bytes read from the child collect
 * in pending_. NextLine splits them into whole lines, and WaitFor skips lines until one matches a
 * prefix. The destructor kills and reaps the child unless Wait has reaped it already.
 */
#include "tests/common/win/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace qrtest {

PeerProcess::PeerProcess(const std::vector<std::string>& args, const std::string& program) {
  int in[2], out[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 copies onto descriptors 0
  // and 1 do not carry that flag, so they stay open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the child's ends here lets read see end of file once the child exits.
  close(in[0]);
  close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
  if (rc != 0) throw std::runtime_error("spawn");
}

PeerProcess::~PeerProcess() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(to_child_);
  close(from_child_);
}

void PeerProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t n = write(to_child_, text.data(), text.size());
}

std::optional<std::string> PeerProcess::NextLine(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    const auto newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{from_child_, POLLIN, 0};
    // A poll time-out or interruption loops back to recheck the buffer and the deadline.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[512];
    const ssize_t n = read(from_child_, buffer, sizeof(buffer));
    // On end of output or a read error, any partial line stays in pending_ and null is returned.
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

std::optional<std::string> PeerProcess::WaitFor(const std::string& prefix,
                                                std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    auto line = NextLine(left);
    if (!line) return std::nullopt;
    if (*line == prefix) return std::string();
    // For example, with prefix "mutex" the line "mutex new" yields "new", while "mutexes" is
    // skipped.
    if (line->rfind(prefix + " ", 0) == 0) return line->substr(prefix.size() + 1);
  }
}

void PeerProcess::Kill(int signal) { kill(pid_, signal); }

std::optional<int> PeerProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    // Polling with WNOHANG every 5 ms lets the wait give up at the deadline; setting reaped_ keeps
    // the destructor from signalling a pid it has already reaped.
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      return status;
    }
    if (r < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace qrtest
