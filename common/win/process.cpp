#include "common/win/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>


extern char** environ;

namespace qr::win {

namespace {

constexpr int kOwnFileDescriptor = 3;  // where StartOpenFile's program finds its file

// `fd_for_child`, when not negative, becomes descriptor 3 of the child; every other
// descriptor above 2 is closed there.
std::optional<pid_t> Spawn(const std::string& path, const std::string& name,
                             const std::vector<std::string>& arguments, int fd_for_child) {
  std::vector<std::string> args{name};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  if (fd_for_child >= 0) posix_spawn_file_actions_adddup2(&actions, fd_for_child, kOwnFileDescriptor);
  // No descriptor of ours reaches the program, whether or not it was marked close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, fd_for_child >= 0 ? kOwnFileDescriptor + 1 : 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A fresh signal state: ignored signals and a blocked mask are not passed on.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  return pid;
}

}  // namespace

std::unique_ptr<Process> Process::Start(const std::string& program, const std::vector<std::string>& arguments) {
  if (program.empty()) return nullptr;
  const std::optional<pid_t> pid = Spawn(program, program, arguments, -1);
  return pid ? std::unique_ptr<Process>(new Process(*pid)) : nullptr;
}

std::unique_ptr<Process> Process::StartOpenFile(int fd, const std::string& name,
                                                const std::vector<std::string>& arguments) {
  if (fd < 0) return nullptr;
  // Above the three standard ones, so the dup to descriptor 3 never meets itself.
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  if (high < 0) return nullptr;
  // The child runs what its descriptor 3 holds (an interpreter of a script opens the
  // same path in the new program, where the descriptor is still open).
  const std::optional<pid_t> pid =
      Spawn("/proc/self/fd/" + std::to_string(kOwnFileDescriptor), name, arguments, high);
  close(high);
  return pid ? std::unique_ptr<Process>(new Process(*pid)) : nullptr;
}

Process::~Process() {
  if (reaped_) return;
  const pid_t pid = pid_;
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the ended program stays a zombie until this process exits.
  }
}

int Process::Wait() {
  if (reaped_) return exit_code_;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  reaped_ = true;
  if (r != pid_) exit_code_ = -1;
  else if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) exit_code_ = 128 + WTERMSIG(status);
  return exit_code_;
}

}  // namespace qr::win
