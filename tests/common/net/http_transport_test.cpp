// The HTTP transport against real servers on loopback: an in-test server for odd
// behaviours (zero bytes, stalls, no length, proxies), platform-sim for file downloads.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "common/net/http.h"
#include "common/win/text.h"
#include "support/test_env.h"
#include "tools/platform-sim/sim_harness.h"

using namespace qr;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// An httplib server on 127.0.0.1 with a free port, configured before it starts.
class LocalServer {
 public:
  // Setup runs before the port is bound, so every route exists before any request can arrive; it
  // also gets this object so handlers can call WaitForRelease.
  explicit LocalServer(const std::function<void(httplib::Server&, LocalServer&)>& setup) {
    setup(server_, *this);
    // Takes a free loopback port; Url and port both report it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks, so it runs on its own thread, and the constructor waits until the
    // server runs so a test's first request is not refused.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    qrtest::WaitUntil([this] { return server_.is_running(); });
  }
  ~LocalServer() {
    // Stalled handlers are released before stop, otherwise one waiting in WaitForRelease could
    // hold the server thread for up to 20 s and delay the join.
    Release();
    server_.stop();
    thread_.join();
  }

  std::u16string Url(const std::string& path) const {
    return win::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(port_) + path);
  }
  int port() const { return port_; }

  // Stalled handlers wait here (bounded) until the test is done with them.
  void WaitForRelease() {
    std::unique_lock lock(mutex_);
    // The predicate makes a Release that came before the wait return at once and ignores spurious
    // wakeups; the 20 s bound ends the wait even if nothing releases it.
    released_cv_.wait_for(lock, 20s, [this] { return released_; });
  }
  void Release() {
    // released_ is shared between handler threads and the test thread, so it is only touched under
    // the mutex.
    std::lock_guard lock(mutex_);
    released_ = true;
    released_cv_.notify_all();
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  // Set once and never cleared: after Release, every later WaitForRelease returns at once.
  bool released_ = false;
};

class HttpTransport : public ::testing::Test {
 protected:
  qrtest::ScopedHome home_;
  // Both spellings of each proxy variable are scoped to no value, so the environment the tests run
  // in cannot route their requests; a test that wants a proxy sets one itself.
  qrtest::ScopedEnv proxies_[8] = {{"http_proxy", nullptr},  {"HTTP_PROXY", nullptr},
                                   {"https_proxy", nullptr}, {"HTTPS_PROXY", nullptr},
                                   {"all_proxy", nullptr},   {"ALL_PROXY", nullptr},
                                   {"no_proxy", nullptr},    {"NO_PROXY", nullptr}};
};

std::string Pattern(size_t n) {
  std::string s(n, ' ');
  // Letters a to z repeat, so a missing, doubled or reordered stretch changes the comparison;
  // Pattern(28) is the alphabet followed by "ab".
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// Sends `body` in pieces of `piece` bytes without a Content-Length (chunked).
void ServeChunked(httplib::Response& res, std::string body, size_t piece) {
  res.set_chunked_content_provider("text/plain", [body, piece](size_t offset, httplib::DataSink& sink) {
    // The provider is called again with a growing offset; once the offset passes the end it
    // signals done, which ends the chunked body.
    if (offset >= body.size()) {
      sink.done();
      return true;
    }
    // The last piece may be short: 100000 bytes in pieces of 7000 go out as 14 full pieces and one
    // of 2000.
    sink.write(body.data() + offset, std::min(piece, body.size() - offset));
    return true;
  });
}

// A port on which nothing listens.
int ClosedPort() {
  // Binding to port 0 lets the system choose a free port; the socket is closed straight away, so
  // nothing listens on the port that is returned.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

TEST_F(HttpTransport, TextIsReadInBlocksOf16383BytesEachUpToItsFirstZero) {
  const std::string big = Pattern(100000);
  std::string zeros = Pattern(40000);
  zeros[100] = '\0';
  // The zeros fall at 100 and 17383. The first block, 0..16383, is kept up to byte 100. The
  // second, 16383..32766, is kept for 1000 bytes. The last 7234 bytes have no zero and are kept
  // whole.
  zeros[16383 + 1000] = '\0';
  // Block 1 ends at its zero, block 2 at its own zero, block 3 (from 32766) is whole.
  const std::string zeros_read = zeros.substr(0, 100) + zeros.substr(16383, 1000) + zeros.substr(32766);
  const std::string page = "<html><body>Not here</body></html>";

  // The same bodies are served plainly and chunked, so the result depends on the transport's
  // blocks of 16383 bytes and not on how the network splits them.
  LocalServer server([&](httplib::Server& s, LocalServer&) {
    s.Get("/missing", [&](const httplib::Request&, httplib::Response& res) {
      // A 404 page is still read as text: HttpGetText is expected to return true with the page.
      res.status = 404;
      res.set_content(page, "text/html");
    });
    s.Get("/big", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
    // 7000 is not a divisor of 16383, so chunk edges and block edges never line up.
    s.Get("/big-chunked", [&](const httplib::Request&, httplib::Response& res) { ServeChunked(res, big, 7000); });
    s.Get("/zeros", [&](const httplib::Request&, httplib::Response& res) { res.set_content(zeros, "text/plain"); });
    s.Get("/zeros-chunked", [&](const httplib::Request&, httplib::Response& res) { ServeChunked(res, zeros, 5000); });
    // The POST path reads its answer by the same rule, here in pieces of 3000.
    s.Post("/zeros", [&](const httplib::Request&, httplib::Response& res) { ServeChunked(res, zeros, 3000); });
  });

  struct Case {
    const char* path;
    bool post;
    std::string expected;
  };
  const Case cases[] = {
      {"/missing", false, page},      {"/big", false, big},
      {"/big-chunked", false, big},   {"/zeros", false, zeros_read},
      {"/zeros-chunked", false, zeros_read}, {"/zeros", true, zeros_read},
  };
  for (const Case& c : cases) {
    // The caller's text is not cleared: each expected result is "kept|" followed by what was read.
    std::string body = "kept|";  // the body is appended to what the caller holds
    const bool ok = c.post ? net::HttpPostForm(server.Url(c.path), "a=1", body)
                           : net::HttpGetText(server.Url(c.path), body);
    EXPECT_TRUE(ok) << c.path;
    // The sizes are compared first, so a mismatch on a 100000-byte body shows as two lengths and
    // not a huge dump.
    EXPECT_EQ(body.size(), c.expected.size() + 5) << c.path;
    EXPECT_TRUE(body == "kept|" + c.expected) << c.path;
  }
}

TEST_F(HttpTransport, NoResponseIsFalseAndLeavesTheBodyAlone) {
  // Connection refused (with its retries), and a listener that never answers.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x";
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
  // The options carry 1 s, and both URLs must fail well inside the 10 s bound checked below,
  // retries included.
  const net::HttpOptions quick{1s};

  for (const std::string& url : {refused, silent}) {
    const auto start = Clock::now();
    std::string body = "kept";
    EXPECT_FALSE(net::HttpGetText(win::Utf8ToUtf16(url), body, quick)) << url;
    EXPECT_FALSE(net::HttpPostForm(win::Utf8ToUtf16(url), "a=1", body, quick)) << url;
    // The body is untouched on failure, even though the GET and the POST both ran.
    EXPECT_EQ(body, "kept");
    EXPECT_LT(Clock::now() - start, 10s) << url;
  }
  close(listener);
}

struct Progress {
  std::vector<std::pair<double, double>> calls;  // (total, received)
  // A plain function with a void context, the form the download callback takes; each call appends
  // one (total, received) pair.
  static void Record(double total, double received, void* context) {
    static_cast<Progress*>(context)->calls.emplace_back(total, received);
  }
};

TEST_F(HttpTransport, DownloadReportsEveryKilobyteAndOnceMoreAtTheEnd) {
  qrtest::TempDir dir;
  // 0 bytes, exactly two blocks, and three blocks plus 100 bytes. 3172 is expected to report 1024,
  // 2048, 3072 and 3172, and then 3172 once more.
  const size_t sizes[] = {0, 2048, 3172};
  std::vector<std::string> args;
  for (size_t n : sizes) {
    qrtest::WriteFileText(dir / ("src" + std::to_string(n)), Pattern(n));
    args.push_back("--serve");
    // Each --serve maps a path on platform-sim to a local file.
    args.push_back("/f" + std::to_string(n) + "=" + (dir / ("src" + std::to_string(n))));
  }
  qrtest::PlatformSim sim(args);
  ASSERT_TRUE(sim.ready());

  for (size_t n : sizes) {
    const std::string dest = dir / ("dest" + std::to_string(n));
    // An older, longer file is put there first, so a download that only overwrote the start would
    // leave a tail behind.
    qrtest::WriteFileText(dest, "an older, longer file that must be replaced entirely");
    Progress progress;
    net::HttpOptions launcher;
    // The launcher form demands status 200.
    launcher.require_status_200 = true;
    ASSERT_TRUE(net::HttpDownloadFile(win::Utf8ToUtf16(sim.http_base() + "/f" + std::to_string(n)), dest,
                                      &Progress::Record, &progress, launcher))
        << n;
    EXPECT_EQ(qrtest::ReadFileText(dest), Pattern(n));
    // One call per 1024-byte block (the last may be shorter), then one for the final read.
    std::vector<double> expected;
    for (size_t done = 0; done < n;) {
      done = std::min(n, done + 1024);
      expected.push_back(static_cast<double>(done));
    }
    // The final call repeats the full size, so a zero-byte file still gets exactly one call, with
    // 0 of 0.
    expected.push_back(static_cast<double>(n));
    ASSERT_EQ(progress.calls.size(), expected.size()) << n;
    for (size_t i = 0; i < expected.size(); ++i) {
      // The total is the file's size on every call, the first included.
      EXPECT_EQ(progress.calls[i].first, static_cast<double>(n));
      EXPECT_EQ(progress.calls[i].second, expected[i]);
    }
  }
}

TEST_F(HttpTransport, DownloadsThatMustNotCountAsWritten) {
  qrtest::TempDir dir;
  LocalServer server([](httplib::Server& s, LocalServer&) {
    // A chunked body has no Content-Length, so the download is refused and no file is left.
    s.Get("/no-length", [](const httplib::Request&, httplib::Response& res) { ServeChunked(res, "data", 2); });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html>gone</html>", "text/html");
    });
    s.Get("/file", [](const httplib::Request&, httplib::Response& res) { res.set_content(Pattern(5000), "x/y"); });
  });
  net::HttpOptions launcher;
  launcher.require_status_200 = true;

  struct Case {
    const char* what;
    std::u16string url;
    std::string dest;
    net::HttpOptions options;
    bool ok;
    bool file_expected;
  };
  // The "disk full" case expects the file to exist only because /dev/full always exists. The cases
  // with no path or no URL must create nothing.
  const Case cases[] = {
      {"no Content-Length", server.Url("/no-length"), dir / "a", {}, false, false},
      {"launcher form, 404", server.Url("/missing"), dir / "b", launcher, false, false},
      {"plain form keeps a 404 page", server.Url("/missing"), dir / "c", {}, true, true},
      {"folder missing", server.Url("/file"), dir / "none/d", {}, false, false},
      {"disk full", server.Url("/file"), "/dev/full", {}, false, true},
      {"no path", server.Url("/file"), "", {}, false, false},
      {"no URL", u"", dir / "e", {}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(net::HttpDownloadFile(c.url, c.dest, nullptr, nullptr, c.options), c.ok) << c.what;
    EXPECT_EQ(qrtest::FileExists(c.dest), c.file_expected) << c.what;
  }
  EXPECT_EQ(qrtest::ReadFileText(dir / "c"), "<html>gone</html>");
}

// A body that breaks off (stall or closed connection) ends like its end: the part that
// arrived is the result, and a stall ends within the limit instead of hanging.
TEST_F(HttpTransport, BrokenOffTransfersKeepWhatArrived) {
  const std::string part = Pattern(3000);
  LocalServer server([&](httplib::Server& s, LocalServer& self) {
    auto partial = [&part, &self](bool stall) {
      return [&part, &self, stall](const httplib::Request&, httplib::Response& res) {
        // 10000 bytes are announced but only 3000 are written at offset 0. The next call either
        // waits in WaitForRelease or returns false, which drops the connection.
        res.set_content_provider(10000, "text/plain", [&part, &self, stall](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset == 0) return sink.write(part.data(), part.size());
          // This handler waits until the server is destroyed or 20 s pass; the client's 1 s limit
          // must end the transfer first.
          if (stall) self.WaitForRelease();
          return false;  // drop the connection
        });
      };
    };
    s.Get("/stall", partial(true));
    s.Post("/stall", partial(true));
    s.Get("/close", partial(false));
  });
  const net::HttpOptions limit{1s};
  qrtest::TempDir dir;

  for (const char* path : {"/stall", "/close"}) {
    const auto start = Clock::now();
    std::string body;
    // A body cut short still counts as an answer: true, with the 3000 bytes that arrived.
    EXPECT_TRUE(net::HttpGetText(server.Url(path), body, limit)) << path;
    EXPECT_EQ(body, part) << path;

    Progress progress;
    const std::string dest = dir / "partial";
    EXPECT_TRUE(net::HttpDownloadFile(server.Url(path), dest, &Progress::Record, &progress, limit)) << path;
    EXPECT_EQ(qrtest::ReadFileText(dest), part) << path;
    ASSERT_FALSE(progress.calls.empty());
    // The last progress call reports the announced 10000 as the total and the 3000 bytes received.
    EXPECT_EQ(progress.calls.back(), std::make_pair(10000.0, 3000.0)) << path;
    EXPECT_LT(Clock::now() - start, 10s) << path;
  }
  const auto start = Clock::now();
  std::string body;
  // A stalled POST must also come back with its partial body, inside 5 s.
  EXPECT_TRUE(net::HttpPostForm(server.Url("/stall"), "a=1", body, limit));
  EXPECT_EQ(body, part);
  EXPECT_LT(Clock::now() - start, 5s);
}

// A server that drips a byte every 200 ms never trips the stall limit; the overall
// deadline ends each exchange with what arrived, however long the announced body.
TEST_F(HttpTransport, DrippingServerIsCutOffByTheOverallDeadline) {
  LocalServer server([](httplib::Server& s, LocalServer&) {
    auto drip = [](const httplib::Request&, httplib::Response& res) {
      // One byte every 200 ms never leaves a 5 s gap. At that rate 100000 bytes would take about
      // 20000 s, so only the overall limit can end the exchange.
      res.set_content_provider(100000, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(200ms);
        return sink.write("x", 1);
      });
    };
    s.Get("/drip", drip);
    s.Post("/drip", drip);
  });
  net::HttpOptions options;
  options.receive_stall_limit = 5s;
  // In 1.5 s about seven bytes arrive (1500 / 200), which is why the body must be non-empty and
  // under 20 bytes.
  options.overall_limit = 1500ms;
  qrtest::TempDir dir;
  const struct {
    const char* what;
    std::function<bool(std::string&)> run;
  } cases[] = {
      {"get", [&](std::string& body) { return net::HttpGetText(server.Url("/drip"), body, options); }},
      {"post", [&](std::string& body) { return net::HttpPostForm(server.Url("/drip"), "a=1", body, options); }},
      {"download", [&](std::string& body) {
         const bool ok = net::HttpDownloadFile(server.Url("/drip"), dir / "drip", nullptr, nullptr, options);
         body = qrtest::ReadFileText(dir / "drip");
         return ok;
       }},
  };
  for (const auto& c : cases) {
    const auto start = Clock::now();
    std::string body;
    EXPECT_TRUE(c.run(body)) << c.what;  // a response arrived; the body was cut short
    const auto took = Clock::now() - start;
    // The 1400 ms lower bound shows that the overall deadline ended the exchange and not an early
    // failure.
    EXPECT_GE(took, 1400ms) << c.what;
    EXPECT_LT(took, 4s) << c.what;
    EXPECT_FALSE(body.empty()) << c.what;
    EXPECT_LT(body.size(), 20u) << c.what;
  }
}

// The status of a POST's answer reaches callers that ask for it; 0 when none came.
TEST_F(HttpTransport, PostReportsTheAnswersStatus) {
  LocalServer server([](httplib::Server& s, LocalServer&) {
    s.Post("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("<html>oops</html>", "text/html");
    });
    s.Post("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
  });
  // Starts at -1, so a call that never wrote the status would show.
  long status = -1;
  std::string body;
  // A 500 answer is still an answer: true, with the status and the page passed back.
  EXPECT_TRUE(net::HttpPostForm(server.Url("/fail"), "a=1", body, status));
  EXPECT_EQ(status, 500);
  EXPECT_EQ(body, "<html>oops</html>");
  body.clear();
  EXPECT_TRUE(net::HttpPostForm(server.Url("/ok"), "a=1", body, status));
  EXPECT_EQ(status, 200);
  // Nothing is expected on loopback port 1; with no answer the result is false and the status is
  // 0.
  EXPECT_FALSE(net::HttpPostForm(u"http://127.0.0.1:1/x", "a=1", body, status));
  EXPECT_EQ(status, 0);
}

// A GET follows a redirect to the answer; a POST is not redirected, so the redirect is its
// answer, with or without a page, and still a response that arrived.
TEST_F(HttpTransport, GetsFollowRedirectsAndAPostTakesOneAsItsAnswer) {
  LocalServer server([](httplib::Server& s, LocalServer&) {
    // Builds a 302 handler; an empty page means no body is set.
    auto moved = [](const char* page) {
      return [page](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/here");
        if (*page) res.set_content(page, "text/html");
      };
    };
    s.Get("/moved", moved(""));
    s.Post("/moved", moved(""));
    s.Post("/moved-with-page", moved("<html>moved</html>"));
    s.Get("/here", [](const httplib::Request&, httplib::Response& res) { res.set_content("here", "text/plain"); });
  });

  struct Case {
    const char* path;
    bool post;
    std::string expected;
  };
  const Case cases[] = {
      {"/moved", false, "here"},
      {"/moved", true, ""},
      {"/moved-with-page", true, "<html>moved</html>"},
  };
  for (const Case& c : cases) {
    std::string body;
    const bool ok = c.post ? net::HttpPostForm(server.Url(c.path), "a=1", body)
                           : net::HttpGetText(server.Url(c.path), body);
    EXPECT_TRUE(ok) << c.path << (c.post ? " POST" : " GET");
    EXPECT_EQ(body, c.expected) << c.path << (c.post ? " POST" : " GET");
  }
}

// GETs follow the system's proxy settings; the POST goes straight to the host and port the
// URL names, and carries the form as a urlencoded body.
TEST_F(HttpTransport, PostGoesStraightToTheNamedPortGetsUseTheProxy) {
  std::mutex mutex;
  std::vector<std::string> proxied;
  std::string posted, content_type, agent, cache;
  LocalServer proxy([&](httplib::Server& s, LocalServer&) {
    // Records the method and the request target; a request sent through a proxy carries the full
    // URL as its target.
    auto record = [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      proxied.push_back(req.method + " " + req.target);
      cache = req.get_header_value("Cache-Control");
      res.set_content("via proxy", "text/plain");
    };
    s.Get(".*", record);
    s.Post(".*", record);
  });
  LocalServer target([&](httplib::Server& s, LocalServer&) {
    s.Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      posted = req.body;
      content_type = req.get_header_value("Content-Type");
      agent = req.get_header_value("User-Agent");
      res.set_content("{\"code\":200}", "application/json");
    });
  });
  // Set after both servers have started; only the GET is expected to pass through it.
  qrtest::ScopedEnv via_proxy("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str());

  std::string answer;
  // The 18-byte view holds a zero followed by "ignored": the body sent stops at the zero, and the
  // query on the URL stays on the URL.
  ASSERT_TRUE(net::HttpPostForm(target.Url("/form?&a=1"), std::string_view("data=x%26y\0ignored", 18), answer));
  EXPECT_EQ(answer, "{\"code\":200}");
  std::string fetched;
  ASSERT_TRUE(net::HttpGetText(target.Url("/page"), fetched));
  EXPECT_EQ(fetched, "via proxy");

  std::lock_guard lock(mutex);
  // "%26" arrives unchanged: the form is sent as it was given, not encoded again.
  EXPECT_EQ(posted, "data=x%26y");
  EXPECT_EQ(content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(agent, "net_http_test");
  ASSERT_EQ(proxied.size(), 1u);
  // The proxy saw the absolute URL of the target server, so the GET went to the proxy and not to
  // the target.
  EXPECT_EQ(proxied[0], "GET http://127.0.0.1:" + std::to_string(target.port()) + "/page");
  EXPECT_EQ(cache, "no-cache");  // no cache on the way may answer for the server
}

}  // namespace
