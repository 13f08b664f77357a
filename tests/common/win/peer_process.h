// Runs win_peer as a child process with pipes on its stdin and stdout.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qrtest {

class PeerProcess {
 public:
  explicit PeerProcess(const std::vector<std::string>& args, const std::string& program = WIN_PEER_PATH);
  ~PeerProcess();  // SIGKILL when still running
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  pid_t pid() const { return pid_; }
  void WriteLine(const std::string& line);
  // The rest of the first line starting with `prefix` + " " (or equal to it), skipping
  // others; null on time-out or end of output.
  std::optional<std::string> WaitFor(const std::string& prefix,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Next line, whatever it says.
  std::optional<std::string> NextLine(std::chrono::milliseconds limit = std::chrono::seconds(20));
  void Kill(int signal);
  // Exit status as waitpid reports it; null when it has not ended within the limit.
  std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string pending_;
  bool reaped_ = false;
};

}  // namespace qrtest
