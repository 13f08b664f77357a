// Internal: Unix socket plumbing for the window sockets.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace win::detail {

using Deadline = std::chrono::steady_clock::time_point;

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release();
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Folder of the window sockets and the socket of one process; empty when refused.
std::string WindowSocketFolder();
std::string WindowSocketPath(pid_t pid);

// The uid of the process at the other end (SO_PEERCRED).
std::optional<uid_t> PeerUid(int fd);
bool PeerIsSameUser(int fd);

enum class ConnectResult { kConnected, kNobodyListens, kFailed };
// Non-blocking stream socket connected to `path`. kNobodyListens: no such socket, or
// one left by a process that died.
ConnectResult ConnectUnix(const std::string& path, UniqueFd* out);

// Blocking-style I/O on a non-blocking socket, bounded by `deadline`.
bool WriteAll(int fd, std::string_view data, Deadline deadline);
bool ReadExact(int fd, char* buffer, size_t size, Deadline deadline);

}  // namespace win::detail
