#include "common/win/window_ipc_client.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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
// they are quick even when that thread is busy; the bound only guards a stopped peer.
constexpr auto kQueryLimit = std::chrono::milliseconds(2000);

pid_t PidOf(HWND hwnd) { return static_cast<pid_t>(hwnd >> 32); }

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// One request to the window socket of `pid`; the reply body, or null.
std::optional<std::string> Exchange(pid_t pid, FrameKind kind, const std::string& body,
                                    Deadline deadline) {
  const std::string path = WindowSocketPath(pid);
  if (path.empty()) return std::nullopt;
  const ino_t inode = InodeOf(path);
  UniqueFd fd;
  switch (ConnectUnix(path, &fd)) {
    case ConnectResult::kConnected:
      break;
    case ConnectResult::kNobodyListens:
      // Left by a process that died; remove it unless it was replaced meanwhile.
      if (inode != 0 && InodeOf(path) == inode) unlink(path.c_str());
      return std::nullopt;
    case ConnectResult::kFailed:
      return std::nullopt;
  }
  if (!PeerIsSameUser(fd.get())) return std::nullopt;
  if (!WriteAll(fd.get(), EncodeFrame(kind, body), deadline)) return std::nullopt;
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

HWND RemoteFindWindow(const std::optional<std::string>& class_name,
                      const std::optional<std::string>& title) {
  const std::string request = EncodeFind(FindRequest{class_name, title});
  for (pid_t pid : PeerProcesses()) {
    auto reply = Exchange(pid, FrameKind::kFind, request, Clock::now() + kQueryLimit);
    if (!reply) continue;
    auto hwnd = DecodeHandle(*reply);
    // Only a handle of that process counts as its answer.
    if (hwnd && *hwnd != 0 && PidOf(*hwnd) == pid) return *hwnd;
  }
  return 0;
}

bool RemotePost(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam) {
  auto reply = Exchange(PidOf(hwnd), FrameKind::kPost,
                        EncodeMessage(MessageRequest{hwnd, msg, wparam, lparam}),
                        Clock::now() + kQueryLimit);
  return ValueOrZero(reply) != 0;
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
