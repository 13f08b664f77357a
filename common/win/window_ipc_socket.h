// Internal: Unix socket plumbing for the window sockets.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/win/unique_fd.h"

namespace qr::win::detail {

using Deadline = std::chrono::steady_clock::time_point;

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

}  // namespace qr::win::detail
