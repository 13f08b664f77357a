/*
 * Starts platform-sim with both ports set to 0 and a journal in its own temporary folder, then
 * reads the HTTP and WebSocket ports the child prints on its standard output. While the object
 * lives, QRBA_API_HOST and QRBA_WEB_HOST point at the HTTP address; the ScopedEnv members restore
 * them only after the destructor has run Kill. JournalLines and CountJournal reread the journal
 * file on every call, so they see whatever the child has written so far.
 */
#include "support/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>

namespace qrtest {
namespace {

// Reads "http 127.0.0.1:P" / "ws 127.0.0.1:P" lines until both ports are known.
void ReadPorts(int fd, int& http, int& ws) {
  std::string pending;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((http == 0 || ws == 0) && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The 100 ms poll timeout lets the loop recheck the 20 s deadline. A read of 0 means the child
    // closed its output, and the wait ends with any unknown port left at 0.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      // The port is the text after the last colon. A non-numeric tail gives atoi 0, which leaves
      // that port unknown.
      const size_t colon = line.rfind(':');
      if (colon == std::string::npos) continue;
      const int port = std::atoi(line.c_str() + colon + 1);
      if (line.rfind("http ", 0) == 0) http = port;
      if (line.rfind("ws ", 0) == 0) ws = port;
    }
  }
}

}  // namespace

// journal_ is built from dir_, which works because dir_ is declared before journal_ in the class.
SimProcess::SimProcess(const std::vector<std::string>& extra_args) : journal_(dir_ / "journal.jsonl") {
  const std::string exe = BuildDir() + "/tools/platform-sim/platform-sim";
  std::vector<std::string> args = {exe, "--http-port", "0", "--ws-port", "0", "--journal", journal_};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  int pipe_fds[2];
  // Both ends are close-on-exec. The dup2 copy on standard output does not carry the flag, so only
  // standard output reaches platform-sim. If the pipe fails, pid_ stays -1 and started() is false.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  // The parent must drop its write end. Otherwise a child that dies or fails exec (exit 127) would
  // never produce end-of-file, and ReadPorts would sit out the whole 20 s.
  close(pipe_fds[1]);
  if (pid_ > 0) ReadPorts(pipe_fds[0], http_port_, ws_port_);
  close(pipe_fds[0]);
  if (http_port_ > 0) {
    const std::string host = "127.0.0.1:" + std::to_string(http_port_);
    api_host_ = std::make_unique<ScopedEnv>("QRBA_API_HOST", host.c_str());
    web_host_ = std::make_unique<ScopedEnv>("QRBA_WEB_HOST", host.c_str());
  }
}

SimProcess::~SimProcess() { Kill(); }

// Sends SIGTERM and polls 200 × 10 ms (2 s) before SIGKILL and a blocking wait. Setting pid_ to -1
// makes a later call, such as the destructor's, do nothing.
void SimProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    usleep(10000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::vector<std::string> SimProcess::JournalLines() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileText(journal_));
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines are skipped, so a missing or empty journal gives no lines.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

int SimProcess::CountJournal(const std::string& needle) const {
  int n = 0;
  // Counts matching lines, not occurrences: a line that contains the needle twice adds 1.
  for (const auto& l : JournalLines()) n += l.find(needle) != std::string::npos;
  return n;
}

std::string WriteScenario(const TempDir& dir, const std::vector<std::string>& lines) {
  // The counter is shared by all calls, so scenarios written to the same folder get distinct names
  // (scenario1.jsonl, scenario2.jsonl, …).
  static int counter = 0;
  const std::string path = dir / ("scenario" + std::to_string(++counter) + ".jsonl");
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  WriteFileText(path, text);
  return path;
}

}  // namespace qrtest
