#include "tools/platform-sim/sim_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "common/win/folders.h"
#include "support/test_env.h"
#include "support/test_json.h"

using namespace qr;

namespace qrtest {
namespace {

using Clock = std::chrono::steady_clock;

// The child's pid and the parent's read ends; all -1 when spawning failed.
struct Child {
  pid_t pid = -1;
  int out_fd = -1;
  int err_fd = -1;
};

// fork + exec with stdout (and optionally stderr) on pipes. The child dies with us.
Child Spawn(const std::vector<std::string>& args, bool capture_err) {
  int out[2];
  int err[2] = {-1, -1};
  // O_CLOEXEC keeps these ends out of the exec'd program except where dup2 copies them onto stdout
  // or stderr, so the parent sees end of file once the child exits.
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  if (capture_err && pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return {};
  }
  std::vector<std::string> argv_text;
  argv_text.push_back(PlatformSimPath());
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Taken before fork so the child can tell whether the parent died before PR_SET_PDEATHSIG took
  // effect. In that case getppid no longer matches and the child leaves at once.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    if (capture_err) dup2(err[1], STDERR_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit skips the atexit handlers and stdio buffers the child
    // inherited.
    _exit(127);
  }
  // The parent closes its write ends, otherwise its reads would never see end of file.
  close(out[1]);
  if (capture_err) close(err[1]);
  if (pid < 0) {
    close(out[0]);
    if (capture_err) close(err[0]);
    return {};
  }
  return {pid, out[0], capture_err ? err[0] : -1};
}

// Reads what is available within the time left; false at end of file or time-out.
bool ReadSome(int fd, std::string& into, Clock::time_point deadline) {
  // Whole milliseconds left, for poll's int timeout. A deadline already passed returns false
  // without reading.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  char buf[4096];
  const ssize_t n = read(fd, buf, sizeof buf);
  // 0 is end of file and a negative value is a read error; both end the caller's loop.
  if (n <= 0) return false;
  into.append(buf, static_cast<size_t>(n));
  return true;
}

int PortAfter(const std::string& text, const std::string& prefix) {
  const size_t at = text.find(prefix);
  if (at == std::string::npos) return 0;
  const size_t end = text.find('\n', at);
  if (end == std::string::npos) return 0;
  return std::atoi(text.c_str() + at + prefix.size());
}

bool HasOption(const std::vector<std::string>& args, const char* name) {
  for (const std::string& a : args) {
    if (a == name) return true;
  }
  return false;
}

// Checks waitpid every 2 ms until the child exits or `limit` passes. Returns the raw wait status,
// or -1 on time-out or a waitpid error.
int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (true) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 || Clock::now() >= deadline) return -1;
    usleep(2000);
  }
}

}  // namespace

std::string PlatformSimPath() {
  // BuildDir is used only when QR_BUILD_DIR is set. Otherwise the path of this executable is cut
  // at its last "/tests/", so /b/tests/x/t gives /b; without that part it falls back to ".".
  std::string build = std::getenv("QR_BUILD_DIR") ? BuildDir() : std::string();
  if (build.empty()) {
    // Without QR_BUILD_DIR: the test executables live under <build>/tests/.
    const std::string exe = win::ExecutablePath();
    const size_t tests = exe.rfind("/tests/");
    build = tests == std::string::npos ? "." : exe.substr(0, tests);
  }
  return build + "/tools/platform-sim/platform-sim";
}

PlatformSim::PlatformSim(std::vector<std::string> args) {
  // Both inserts go at the front, so the line starts with --ws-port 0 --http-port 0 before the
  // caller's arguments. Port 0 lets the simulator bind free ports, which it reports on stdout.
  if (!HasOption(args, "--http-port")) args.insert(args.begin(), {"--http-port", "0"});
  if (!HasOption(args, "--ws-port")) args.insert(args.begin(), {"--ws-port", "0"});
  const Child child = Spawn(args, false);
  pid_ = child.pid;
  out_fd_ = child.out_fd;
  // Spawn failed: no ports are read, so ready() stays false and Stop returns -1.
  if (pid_ < 0) return;
  std::string out;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // Reads until the http line is complete, until end of file, or for 10 s. The ws port is found
  // only if its line arrived in the text read by then.
  while (PortAfter(out, "http 127.0.0.1:") == 0 && ReadSome(out_fd_, out, deadline)) {
  }
  http_port_ = PortAfter(out, "http 127.0.0.1:");
  ws_port_ = PortAfter(out, "ws 127.0.0.1:");
}

PlatformSim::~PlatformSim() {
  Stop();
  if (out_fd_ >= 0) close(out_fd_);
}

int PlatformSim::Stop() {
  // Covers both a failed start and a second Stop, since Stop resets pid_ to -1.
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const int status = WaitExit(pid_, std::chrono::seconds(10));
  if (status == -1) {
    // The SIGKILL path also reaps the child, so no zombie is left.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  // A child ended by a signal also reports -1.
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SimRun RunPlatformSim(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  SimRun run;
  const Child child = Spawn(args, true);
  if (child.pid < 0) return run;
  const auto deadline = Clock::now() + limit;
  bool out_open = true;
  bool err_open = true;
  // Reads both pipes until each reaches end of file or the limit passes. A closed pipe's slot gets
  // fd -1, which poll ignores.
  while ((out_open || err_open) && Clock::now() < deadline) {
    pollfd p[2] = {{out_open ? child.out_fd : -1, POLLIN, 0}, {err_open ? child.err_fd : -1, POLLIN, 0}};
    if (poll(p, 2, 50) <= 0) continue;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
      // A hang-up with no data left makes read return 0, which marks that pipe closed.
      if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0) (i == 0 ? run.out : run.err).append(buf, static_cast<size_t>(n));
      else (i == 0 ? out_open : err_open) = false;
    }
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Allows at least 100 ms to reap the child even when the read loop used up the whole limit.
  const int status = WaitExit(child.pid, std::max(left, std::chrono::milliseconds(100)));
  // The child is still running, so it is killed and reaped, leaving exited false and exit_code -1.
  if (status == -1) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
  } else if (WIFEXITED(status)) {
    run.exited = true;
    run.exit_code = WEXITSTATUS(status);
  }
  close(child.out_fd);
  close(child.err_fd);
  return run;
}

std::vector<Json::Value> ReadJournal(const std::string& path) { return ReadJsonLines(path); }

std::vector<Json::Value> JournalRequests(const std::string& journal_path, const std::string& path) {
  std::vector<Json::Value> found;
  for (const Json::Value& e : ReadJournal(journal_path)) {
    // Lines that are not objects, such as the nulls ReadJournal gives for unparsable lines, are
    // skipped.
    if (e.isObject() && e["kind"].asString() == "http" && e["path"].asString() == path) found.push_back(e);
  }
  return found;
}

// Pairs are [key, value] arrays. The first matching key wins, and a missing key or a non-array
// gives an empty string, which cannot be told apart from an empty value.
std::string PairValue(const Json::Value& pairs, const std::string& key) {
  if (!pairs.isArray()) return {};
  for (const Json::Value& p : pairs) {
    if (p.isArray() && p.size() == 2 && p[0].asString() == key) return p[1].asString();
  }
  return {};
}

}  // namespace qrtest
