#include "common/win/window_ipc_client.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "common/win/window_ipc_frame.h"
#include "common/win/window_ipc_socket.h"

namespace qr::win::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Queries are answered by the peer's socket thread, not its user-interface thread, so
// a live peer answers within milliseconds; the bound only guards a stopped or stuck
// peer (Ctrl-Z, a debugger), which must cost the caller little, not seconds.
constexpr auto kQueryLimit = std::chrono::milliseconds(300);
// A post only hands its frame to the peer's socket buffer; it never waits for an answer.
constexpr auto kPostWriteLimit = std::chrono::milliseconds(100);

pid_t PidOf(HWND hwnd) { return static_cast<pid_t>(hwnd >> 32); }

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A connection to the window socket of `pid` carrying one request; invalid when the
// peer is gone, not of this user, or does not take the request in time.
UniqueFd SendRequest(pid_t pid, FrameKind kind, const std::string& body, Deadline deadline) {
  const std::string path = WindowSocketPath(pid);
  if (path.empty()) return UniqueFd();
  const ino_t inode = InodeOf(path);
  UniqueFd fd;
  switch (ConnectUnix(path, &fd)) {
    case ConnectResult::kConnected:
      break;
    case ConnectResult::kNobodyListens:
      // Left by a process that died; remove it unless it was replaced meanwhile.
      if (inode != 0 && InodeOf(path) == inode) unlink(path.c_str());
      return UniqueFd();
    case ConnectResult::kFailed:
      return UniqueFd();
  }
  if (!PeerIsSameUser(fd.get())) return UniqueFd();
  if (!WriteAll(fd.get(), EncodeFrame(kind, body), deadline)) return UniqueFd();
  return fd;
}

// The reply body once `buffer` holds a whole reply frame; null while incomplete.
// `broken` is set for anything but a reply.
std::optional<std::string> ReplyIn(const std::string& buffer, bool* broken) {
  if (buffer.size() < kFrameHeaderSize) return std::nullopt;
  auto decoded = DecodeFrameHeader(std::string_view(buffer).substr(0, kFrameHeaderSize));
  if (!decoded || decoded->kind != FrameKind::kReply) {
    *broken = true;
    return std::nullopt;
  }
  if (buffer.size() < kFrameHeaderSize + decoded->body_size) return std::nullopt;
  return buffer.substr(kFrameHeaderSize, decoded->body_size);
}

// One request to the window socket of `pid`; the reply body, or null.
std::optional<std::string> Exchange(pid_t pid, FrameKind kind, const std::string& body,
                                    Deadline deadline) {
  UniqueFd fd = SendRequest(pid, kind, body, deadline);
  if (!fd.valid()) return std::nullopt;
  char header[kFrameHeaderSize];
  if (!ReadExact(fd.get(), header, sizeof(header), deadline)) return std::nullopt;
  auto decoded = DecodeFrameHeader(std::string_view(header, sizeof(header)));
  if (!decoded || decoded->kind != FrameKind::kReply) return std::nullopt;
  std::string reply(decoded->body_size, '\0');
  if (!ReadExact(fd.get(), reply.data(), reply.size(), deadline)) return std::nullopt;
  return reply;
}

int64_t ValueOrZero(const std::optional<std::string>& reply) {
  if (!reply) return 0;
  return DecodeValue(*reply).value_or(0);
}

// Processes of this user that have a window socket, this one excepted.
std::vector<pid_t> PeerProcesses() {
  std::vector<pid_t> pids;
  const std::string folder = WindowSocketFolder();
  if (folder.empty()) return pids;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return pids;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const auto dot = name.find(".sock");
    if (dot == std::string::npos || dot == 0 || dot + 5 != name.size()) continue;
    if (name.find_first_not_of("0123456789") != dot) continue;
    const long pid = std::strtol(name.c_str(), nullptr, 10);
    if (pid > 0 && pid != getpid() && pid <= 0x7fffffff) pids.push_back(static_cast<pid_t>(pid));
  }
  closedir(dir);
  return pids;
}

}  // namespace

std::optional<WindowFacts> RemoteFacts(HWND hwnd) {
  auto reply = Exchange(PidOf(hwnd), FrameKind::kFacts, EncodeHandle(hwnd), Clock::now() + kQueryLimit);
  if (!reply) return std::nullopt;
  auto facts = DecodeFacts(*reply);
  if (!facts) return std::nullopt;
  return *facts;
}

// Every peer is asked at once and the answers are read as they come, so a stopped
// peer costs at most one short limit, however many there are.
HWND RemoteFindWindow(const std::optional<std::string>& class_name,
                      const std::optional<std::string>& title) {
  const std::string request = EncodeFind(FindRequest{class_name, title});
  const Deadline deadline = Clock::now() + kQueryLimit;
  struct Asked {
    pid_t pid;
    UniqueFd fd;
    std::string input;
  };
  std::vector<Asked> asked;
  for (pid_t pid : PeerProcesses()) {
    UniqueFd fd = SendRequest(pid, FrameKind::kFind, request, deadline);
    if (fd.valid()) asked.push_back({pid, std::move(fd), {}});
  }
  while (!asked.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    std::vector<pollfd> polls;
    for (const Asked& a : asked) polls.push_back({a.fd.get(), POLLIN, 0});
    const int n = poll(polls.data(), polls.size(), static_cast<int>(left.count()) + 1);
    if (n < 0 && errno != EINTR) break;
    std::vector<Asked> still;
    for (size_t i = 0; i < asked.size(); ++i) {
      Asked& a = asked[i];
      bool done = false;
      if (polls[i].revents != 0) {
        char buffer[256];
        const ssize_t got = recv(a.fd.get(), buffer, sizeof(buffer), 0);
        if (got > 0) {
          a.input.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          done = true;
        }
        bool broken = false;
        if (auto reply = ReplyIn(a.input, &broken)) {
          auto hwnd = DecodeHandle(*reply);
          // Only a handle of that process counts as its answer.
          if (hwnd && *hwnd != 0 && PidOf(*hwnd) == a.pid) return *hwnd;
          done = true;
        }
        done = done || broken;
      }
      if (!done) still.push_back(std::move(a));
    }
    asked.swap(still);
  }
  return 0;
}

bool RemotePost(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam) {
  // Handed over once the frame is in the peer's socket; its answer is not awaited, so
  // a stopped peer never holds the caller up. The peer still drops a message its
  // window does not accept.
  return SendRequest(PidOf(hwnd), FrameKind::kPost,
                     EncodeMessage(MessageRequest{hwnd, msg, wparam, lparam}),
                     Clock::now() + kPostWriteLimit)
      .valid();
}

LRESULT RemoteSend(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam,
                   const std::shared_ptr<ThreadInbox>& serving) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kCrossProcessSendLimitMs);
  const std::string body = EncodeMessage(MessageRequest{hwnd, msg, wparam, lparam});
  auto ask = [hwnd, body, deadline] {
    return static_cast<LRESULT>(ValueOrZero(Exchange(PidOf(hwnd), FrameKind::kSend, body, deadline)));
  };
  if (!serving || !serving->dispatcher()) return ask();

  // A thread that owns windows keeps handling what is sent to them while it waits.
  struct Answer {
    bool done = false;
    LRESULT result = 0;
  };
  auto answer = std::make_shared<Answer>();
  std::thread io;
  try {
    io = std::thread([ask, answer, serving] {
      const LRESULT result = ask();
      serving->Notify([&] {
        answer->done = true;
        answer->result = result;
      });
    });
  } catch (const std::system_error&) {
    return ask();
  }
  serving->WaitServingSends([&] { return answer->done; });
  io.join();
  return answer->result;
}

}  // namespace qr::win::detail
