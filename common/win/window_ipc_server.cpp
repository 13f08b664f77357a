#include "common/win/window_ipc_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/win/window_ipc_frame.h"
#include "common/win/window_ipc_socket.h"
#include "common/win/window_registry.h"

namespace qr::win::detail {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxConnections = 64;
constexpr auto kFrameTimeLimit = std::chrono::milliseconds(2000);
constexpr int kHousekeepingMs = 500;

// One client; a pending send answers it from the window's thread.
struct Connection {
  std::mutex mutex;
  UniqueFd fd;
  std::string input;
  Clock::time_point frame_deadline;
  bool awaiting_answer = false;

  // Writes a reply and ends the exchange; the server closes the socket when it sees
  // the end. Nothing when the client is gone.
  void Answer(const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!fd.valid()) return;
    const std::string frame = EncodeFrame(FrameKind::kReply, body);
    [[maybe_unused]] ssize_t n = send(fd.get(), frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(fd.get(), SHUT_RDWR);
  }

  void Close() {
    std::lock_guard<std::mutex> lock(mutex);
    fd.Reset();
  }
};
using ConnectionPtr = std::shared_ptr<Connection>;

class WindowServer {
 public:
  WindowServer() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    Listen();
    thread_ = std::thread([this] { Run(); });
  }

  ~WindowServer() {
    stopping_ = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_.get(), &one, sizeof(one));
    thread_.join();
    for (auto& c : connections_) c->Close();
    StopListening();
  }

 private:
  void Listen() {
    StopListening();
    const std::string path = WindowSocketPath(getpid());
    sockaddr_un addr{};
    const std::string fresh = path + ".new";
    if (path.empty() || fresh.size() >= sizeof(addr.sun_path)) return;
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) return;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, fresh.c_str(), fresh.size() + 1);
    unlink(fresh.c_str());
    // Bound and listening before it takes its name, so a refused connection to the
    // name always means a dead owner.
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        chmod(fresh.c_str(), 0600) != 0 || listen(fd.get(), 32) != 0 ||
        rename(fresh.c_str(), path.c_str()) != 0) {
      unlink(fresh.c_str());
      return;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    listener_ = std::move(fd);
    path_ = path;
    inode_ = st.st_ino;
  }

  void StopListening() {
    if (!listener_.valid()) return;
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) unlink(path_.c_str());
    listener_.Reset();
  }

  // A socket file removed or replaced by someone else is made again.
  void CheckListening() {
    struct stat st {};
    if (!listener_.valid() || lstat(path_.c_str(), &st) != 0 || st.st_ino != inode_) Listen();
  }

  void Run() {
    auto next_check = Clock::now();
    while (!stopping_) {
      std::vector<pollfd> polls;
      polls.push_back({wake_.get(), POLLIN, 0});
      polls.push_back({listener_.get(), POLLIN, 0});
      for (auto& c : connections_) polls.push_back({c->fd.get(), POLLIN, 0});
      const int n = poll(polls.data(), polls.size(), kHousekeepingMs);
      if (stopping_) break;
      if (n < 0 && errno != EINTR) break;
      if (n > 0) {
        if (polls[1].revents & POLLIN) Accept();
        // New connections were appended after the polled ones.
        for (size_t i = 2; i < polls.size(); ++i) {
          if (polls[i].revents) Serve(connections_[i - 2]);
        }
      }
      DropFinished();
      if (Clock::now() >= next_check) {
        CheckListening();
        next_check = Clock::now() + std::chrono::milliseconds(kHousekeepingMs);
      }
    }
  }

  void Accept() {
    while (true) {
      UniqueFd fd(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!fd.valid()) {
        // Out of descriptors the listener stays readable: pause instead of spinning.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return;
      }
      // Only processes of this user may reach our windows.
      if (!PeerIsSameUser(fd.get()) || connections_.size() >= kMaxConnections) continue;
      auto c = std::make_shared<Connection>();
      c->fd = std::move(fd);
      c->frame_deadline = Clock::now() + kFrameTimeLimit;
      connections_.push_back(std::move(c));
    }
  }

  void Serve(const ConnectionPtr& c) {
    char buffer[1024];
    const ssize_t n = recv(c->fd.get(), buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // The exchange is over (or broken) once the client closes or sends more than a
    // request; a send still being handled is then answered into the void.
    if (n <= 0 || c->awaiting_answer) return c->Close();
    c->input.append(buffer, static_cast<size_t>(n));
    if (c->input.size() < kFrameHeaderSize) return;
    auto header = DecodeFrameHeader(std::string_view(c->input).substr(0, kFrameHeaderSize));
    if (!header || header->kind == FrameKind::kReply) return c->Close();
    const size_t total = kFrameHeaderSize + header->body_size;
    if (c->input.size() > total) return c->Close();
    if (c->input.size() < total) return;
    Handle(c, header->kind, c->input.substr(kFrameHeaderSize));
  }

  void Handle(const ConnectionPtr& c, FrameKind kind, const std::string& body) {
    switch (kind) {
      case FrameKind::kFind: {
        auto request = DecodeFind(body);
        if (!request) return c->Close();
        return c->Answer(EncodeHandle(WindowRegistry::Instance().FindLocal(request->class_name, request->title)));
      }
      case FrameKind::kFacts: {
        auto hwnd = DecodeHandle(body);
        if (!hwnd) return c->Close();
        return c->Answer(EncodeFacts(WindowRegistry::Instance().Facts(*hwnd)));
      }
      case FrameKind::kPost: {
        auto m = DecodeMessage(body);
        if (!m) return c->Close();
        const bool queued = DeliverFromOtherProcess(m->hwnd, m->msg, m->wparam, m->lparam, nullptr);
        return c->Answer(EncodeValue(queued ? 1 : 0));
      }
      case FrameKind::kSend: {
        auto m = DecodeMessage(body);
        if (!m) return c->Close();
        c->awaiting_answer = true;
        DeliverFromOtherProcess(m->hwnd, m->msg, m->wparam, m->lparam,
                                [c](LRESULT result) { c->Answer(EncodeValue(result)); });
        return;
      }
      case FrameKind::kReply:
        return c->Close();
    }
  }

  void DropFinished() {
    const auto now = Clock::now();
    std::vector<ConnectionPtr> kept;
    for (auto& c : connections_) {
      // A request must arrive whole within its time; an answered one waits for its end.
      if (!c->awaiting_answer && now >= c->frame_deadline) c->Close();
      if (c->fd.valid()) kept.push_back(c);
    }
    connections_.swap(kept);
  }

  UniqueFd wake_;
  UniqueFd listener_;
  std::string path_;
  ino_t inode_ = 0;
  std::atomic<bool> stopping_{false};
  std::vector<ConnectionPtr> connections_;
  std::thread thread_;
};

}  // namespace

void UpdateWindowServer() {
  // Process-wide, like the window table it serves; never destroyed at exit.
  static std::mutex* mutex = new std::mutex;
  static WindowServer* server = nullptr;
  std::lock_guard<std::mutex> lock(*mutex);
  const bool wanted = WindowRegistry::Instance().Count() > 0;
  if (wanted && !server) {
    try {
      server = new WindowServer;
    } catch (const std::system_error&) {
      server = nullptr;  // no thread: the windows stay reachable from this process only
    }
  } else if (!wanted && server) {
    delete server;
    server = nullptr;
  }
}

}  // namespace qr::win::detail
