/*
 * Places one socket per process in a runtime subfolder, checks the credentials of the process at
 * the other end, and connects without blocking. WriteAll and ReadExact loop on send and recv,
 * waiting through WaitFor whenever the socket would block, until the data is done or the absolute
 * deadline passes.
 */
#include "common/win/window_ipc_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/win/runtime_folder.h"

namespace qr::win::detail {

std::string WindowSocketFolder() { return RuntimeSubfolder("windows"); }

// For pid 1234 this gives the folder plus "/1234.sock"; an empty folder yields an empty path,
// which callers treat as unreachable.
std::string WindowSocketPath(pid_t pid) {
  const std::string folder = WindowSocketFolder();
  if (folder.empty()) return {};
  return folder + "/" + std::to_string(pid) + ".sock";
}

std::optional<uid_t> PeerUid(int fd) {
  struct ucred cred {};
  socklen_t size = sizeof(cred);
  // A short option length is treated as no answer rather than trusting a partly filled ucred.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof(cred)) {
    return std::nullopt;
  }
  return cred.uid;
}

bool PeerIsSameUser(int fd) {
  auto uid = PeerUid(fd);
  return uid && *uid == getuid();
}

ConnectResult ConnectUnix(const std::string& path, UniqueFd* out) {
  sockaddr_un addr {};
  // The path needs room for its terminating NUL too, hence >=.
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) return ConnectResult::kFailed;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return ConnectResult::kFailed;
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    if (errno == ENOENT || errno == ECONNREFUSED) return ConnectResult::kNobodyListens;
    return ConnectResult::kFailed;  // EAGAIN: a full backlog is not a dead peer
  }
  *out = std::move(fd);
  return ConnectResult::kConnected;
}

namespace {

// The remaining time is rounded down to milliseconds, so one is added to keep poll from waking
// just before the deadline and spinning; an error or hangup also counts as ready, leaving send or
// recv to report it.
bool WaitFor(int fd, short events, Deadline deadline) {
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, static_cast<int>(left.count()) + 1);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool WriteAll(int fd, std::string_view data, Deadline deadline) {
  size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
    const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool ReadExact(int fd, char* buffer, size_t size, Deadline deadline) {
  size_t done = 0;
  while (done < size) {
    // A zero return means the peer closed before size bytes arrived.
    const ssize_t n = recv(fd, buffer + done, size - done, 0);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLIN, deadline)) return false;
    } else {
      return false;  // closed by the peer, or an error
    }
  }
  return true;
}

}  // namespace qr::win::detail
