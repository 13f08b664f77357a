// How often the transport tries to connect to a host that refuses. The test program
// stands between the HTTP library and the C library's connect(): every call is passed on
// unchanged, and the calls to the refusing port are counted.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>

#include "common/net/http.h"
#include "common/win/text.h"
#include "support/test_env.h"

using namespace qr;

namespace {

std::atomic<int> g_watched_port{0};
std::atomic<int> g_attempts{0};

}  // namespace

extern "C" int connect(int fd, const struct sockaddr* address, socklen_t length) {
  using ConnectFn = int (*)(int, const struct sockaddr*, socklen_t);
  static const auto next = reinterpret_cast<ConnectFn>(dlsym(RTLD_NEXT, "connect"));
  if (address != nullptr && address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (ntohs(in->sin_port) == g_watched_port.load()) ++g_attempts;
  }
  return next(fd, address, length);
}

namespace {

// A loopback port with a socket bound to it but not listening: connections are refused
// at once, and no other program can take the port while the test runs.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(HttpConnect, ARefusedHostIsTriedThreeTimesInAll) {
  qrtest::ScopedHome home;
  qrtest::ScopedEnv proxies[4] = {{"http_proxy", nullptr}, {"HTTP_PROXY", nullptr},
                                  {"all_proxy", nullptr}, {"ALL_PROXY", nullptr}};
  RefusingPort refusing;
  ASSERT_GT(refusing.port(), 0);
  const std::u16string url =
      win::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(refusing.port()) + "/x");
  std::string body;
  const struct {
    const char* operation;
    std::function<bool()> run;
  } cases[] = {
      {"HttpGetText", [&] { return net::HttpGetText(url, body); }},
      {"HttpPostForm", [&] { return net::HttpPostForm(url, "a=1", body); }},
      {"HttpDownloadFile", [&] { return net::HttpDownloadFile(url, home / "d.bin"); }},
  };
  g_watched_port = refusing.port();
  for (const auto& c : cases) {
    g_attempts = 0;
    EXPECT_FALSE(c.run()) << c.operation;
    EXPECT_EQ(g_attempts.load(), 3) << c.operation;
  }
  g_watched_port = 0;
  EXPECT_EQ(body, "");
  EXPECT_FALSE(qrtest::FileExists(home / "d.bin"));
}

}  // namespace
