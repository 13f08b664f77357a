/*
 * Runs the web API half. Every GET or POST reaches Impl::Handle, which decodes the query and form
 * pairs and builds a journal entry. It then tries, in order, the served files, the signature check
 * for signed endpoints and the canned answers, and journals the entry before replying. Canned
 * bodies get the push port and the clock filled in when they are answered. A stop flag, guarded by
 * a mutex and condition variable, lets Stop cut canned delays and paced file transfers short. Bind
 * must come before Start, and a request answered before SetPushPort sees port 0.
 */
#include "tools/platform-sim/http_api.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/net/percent_encoding.h"
#include "common/win/text.h"
#include "tools/platform-sim/answer_clock.h"
#include "tools/platform-sim/request_check.h"

namespace qr::sim {
namespace {

constexpr char kNotFoundPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>404 Not Found</title></head>"
    "<body><h1>404 Not Found</h1></body></html>\n";
constexpr char kUnavailablePage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>503 Service Unavailable</title>"
    "</head><body><h1>503 Service Unavailable</h1></body></html>\n";

// Journal text must stay valid UTF-8 whatever the client sent.
std::string CleanText(const std::string& s) { return win::Utf16ToUtf8(win::Utf8ToUtf16(s)); }

// Splits on '&', then splits each piece at its first '=' and percent-decodes both halves. Repeated
// keys are kept in order. For example, "a=1&&b" gives (a, 1) and (b, "").
std::vector<net::ApiParam> DecodePairs(std::string_view text) {
  std::vector<net::ApiParam> pairs;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (piece.empty()) continue;  // "?&uid=" starts with an empty piece
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(net::PercentDecode(piece), std::string());
    } else {
      pairs.emplace_back(net::PercentDecode(piece.substr(0, eq)), net::PercentDecode(piece.substr(eq + 1)));
    }
  }
  return pairs;
}

// Uses an array of [key, value] pairs rather than an object, so the journal keeps repeated keys
// and their order.
Json::Value PairsToJson(const std::vector<net::ApiParam>& pairs) {
  Json::Value list(Json::arrayValue);
  for (const auto& [key, value] : pairs) {
    Json::Value pair(Json::arrayValue);
    pair.append(CleanText(key));
    pair.append(CleanText(value));
    list.append(pair);
  }
  return list;
}

// The first pair with the key wins, so for a repeated key the earliest value counts.
std::optional<std::string> Lookup(const std::vector<net::ApiParam>& pairs, const std::string& key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return std::nullopt;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // Resumes the search after the inserted text, so a replacement that contains `from` is not
  // matched again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Fails only when the file cannot be opened. Binary mode keeps the bytes unchanged.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  bytes = out.str();
  return true;
}

}  // namespace

// The state shared by the server's handler threads and the owner's calls. answers, served and salt
// are fixed after construction. push_port is atomic because SetPushPort can run while handlers
// read it. The journal is held by reference and must outlive the HttpApi.
struct HttpApi::Impl {
  Impl(Answers a, std::vector<ServedFile> s, std::string salt_text, Journal& j)
      : answers(std::move(a)), served(std::move(s)), salt(std::move(salt_text)), journal(j) {}

  Answers answers;
  std::vector<ServedFile> served;
  std::string salt;
  Journal& journal;
  std::atomic<int> push_port{0};
  httplib::Server server;
  std::thread thread;

  std::mutex stop_mutex;
  std::condition_variable stop_signal;
  // Only ever goes from false to true, and is always read or written under stop_mutex.
  bool stopping = false;

  // A canned delay that ends early when the simulator stops; false then.
  bool Delay(int ms) {
    std::unique_lock lock(stop_mutex);
    // The predicate makes an already-set flag return at once. wait_for then yields true, so Delay
    // gives false.
    return !stop_signal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
  }

  // A served file: at once, or paced in slices of a twentieth of a second; with or without
  // Content-Length.
  void ServeFile(const ServedFile& f, std::string bytes, httplib::Response& res) {
    const char* type = "application/octet-stream";
    if (f.bytes_per_second <= 0 && !f.unsized) {
      res.set_content(std::move(bytes), type);
      return;
    }
    // The provider lambdas are kept by the library past this call, so they share ownership of the
    // bytes.
    auto data = std::make_shared<const std::string>(std::move(bytes));
    // For example, 1000 bytes per second gives 50-byte slices every 50 ms, which is 20 slices a
    // second. Below 20 bytes per second the slice is clamped to 1 byte. An unsized file with no
    // rate goes out as one slice.
    const size_t slice = f.bytes_per_second > 0 ? std::max<size_t>(1, f.bytes_per_second / 20) : data->size();
    const int pause_ms = f.bytes_per_second > 0 ? 50 : 0;
    // Writes the slice at `offset` and reports whether the simulator goes on serving.
    auto write_slice = [this, data, slice, pause_ms](size_t offset, httplib::DataSink& sink) {
      if (offset >= data->size()) return true;
      // No pause before the first slice, so a paced transfer starts at once.
      if (offset > 0 && pause_ms > 0) Delay(pause_ms);
      // A false return makes the library abandon the response, so a stopping simulator stops
      // streaming.
      if (IsStopping()) return false;
      const size_t take = std::min(slice, data->size() - offset);
      return sink.write(data->data() + offset, take);
    };
    if (f.unsized) {
      // Chunked output has no length for the library to stop at, so the end must be signalled with
      // done().
      res.set_chunked_content_provider(type, [data, write_slice](size_t offset, httplib::DataSink& sink) {
        if (offset >= data->size()) {
          sink.done();
          return true;
        }
        return write_slice(offset, sink);
      });
    } else {
      // With a known size the library ends the response itself after that many bytes; the length
      // argument is not needed.
      res.set_content_provider(data->size(), type,
                               [write_slice](size_t offset, size_t, httplib::DataSink& sink) {
                                 return write_slice(offset, sink);
                               });
    }
  }

  bool IsStopping() {
    std::lock_guard lock(stop_mutex);
    return stopping;
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    // The query is split from the raw target, so the journal keeps the text as sent and repeated
    // keys survive.
    const size_t mark = req.target.find('?');
    const std::string raw_query = mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
    const std::vector<net::ApiParam> query = DecodePairs(raw_query);
    // A prefix test, so a type such as "application/x-www-form-urlencoded; charset=UTF-8" still
    // counts as a form.
    const bool is_form =
        req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
    const std::vector<net::ApiParam> form = is_form ? DecodePairs(req.body) : std::vector<net::ApiParam>();

    Json::Value entry;
    entry["method"] = req.method;
    entry["path"] = CleanText(req.path);
    entry["raw_query"] = CleanText(raw_query);
    entry["query"] = PairsToJson(query);
    entry["body"] = CleanText(req.body);
    if (is_form) entry["form"] = PairsToJson(form);
    entry["user_agent"] = CleanText(req.get_header_value("User-Agent"));

    // Served files only match a GET with the exact path, and the first match wins.
    for (const ServedFile& f : served) {
      if (req.method != "GET" || f.url_path != req.path) continue;
      std::string bytes;
      // An unreadable file leaves the loop, and the request falls through to the signature check
      // and the canned answers.
      if (!ReadWholeFile(f.file, bytes)) break;
      entry["http_status"] = 200;
      journal.Write("http", entry);
      res.status = 200;
      ServeFile(f, std::move(bytes), res);
      return;
    }

    // A failed check is answered with HTTP 200 and a {"status":0} body naming the verdict, not
    // with an HTTP error.
    if (IsSignedEndpoint(req.path)) {
      const SignatureVerdict verdict = CheckSignature(req.path, query, salt, std::time(nullptr));
      entry["signature"] = VerdictText(verdict);
      if (verdict != SignatureVerdict::kOk) {
        Json::Value answer;
        answer["status"] = 0;
        answer["message"] = VerdictText(verdict);
        entry["http_status"] = 200;
        journal.Write("http", entry);
        res.status = 200;
        res.set_content(CompactJson(answer), "application/json; charset=utf-8");
        return;
      }
    }

    // When a parameter appears in both the query and the form, the query wins.
    const CannedAnswer* answer = answers.Find(req.path, [&](const std::string& key) {
      if (auto v = Lookup(query, key)) return v;
      return Lookup(form, key);
    });
    if (!answer) {
      entry["http_status"] = 404;
      journal.Write("http", entry);
      res.status = 404;
      res.set_content(kNotFoundPage, "text/html; charset=utf-8");
      return;
    }
    entry["http_status"] = answer->http_status;
    if (answer->delay_ms > 0) entry["delay_ms"] = answer->delay_ms;
    journal.Write("http", entry);  // before the delay: the request is seen when it arrives
    if (answer->delay_ms > 0 && !Delay(answer->delay_ms)) {
      // Stopped during the delay: a late answer must never arrive early, so the client
      // gets the error page of a server going down instead.
      res.status = 503;
      res.set_content(kUnavailablePage, "text/html; charset=utf-8");
      return;
    }
    std::string body = answer->body;
    // Port 0 if SetPushPort has not yet been called.
    ReplaceAll(body, "{ws_port}", std::to_string(push_port.load()));
    // Replaces the {now} placeholders with the Unix time at answer time, after the delay, so a
    // delayed answer carries the time it is sent.
    body = FillClock(std::move(body), std::time(nullptr));
    res.status = answer->http_status;
    res.set_content(body, answer->content_type.c_str());
  }
};

// Both routes use the ".*" pattern, so every GET and POST path reaches Handle. The handler keeps a
// raw Impl pointer. This holds because the destructor stops and joins the server before impl_ is
// freed.
HttpApi::HttpApi(Answers answers, std::vector<ServedFile> served, std::string salt, Journal& journal)
    : impl_(std::make_unique<Impl>(std::move(answers), std::move(served), std::move(salt), journal)) {
  Impl* impl = impl_.get();
  auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->Handle(req, res); };
  impl->server.Get(".*", handler);
  impl->server.Post(".*", handler);
  // Plain SO_REUSEADDR: the library's default SO_REUSEPORT would let a second simulator
  // share the port and split the traffic.
  impl->server.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
}

HttpApi::~HttpApi() { Stop(); }

int HttpApi::Bind(int port) {
  if (port == 0) return impl_->server.bind_to_any_port("127.0.0.1");
  return impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
}

void HttpApi::SetPushPort(int port) { impl_->push_port = port; }

// Runs listen_after_bind on its own thread, so Bind must have succeeded first. The loop polls
// every millisecond and gives up after 5 seconds even if the server is not running yet.
void HttpApi::Start() {
  impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
  // Stop() only reaches a server that runs; wait (bounded) until it does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!impl_->server.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Sets the flag and notifies before stopping the server. This wakes handlers sleeping in Delay, so
// they return and the server's workers can finish. Join runs only while the thread is joinable, so
// a second Stop does not join again.
void HttpApi::Stop() {
  {
    std::lock_guard lock(impl_->stop_mutex);
    impl_->stopping = true;
  }
  impl_->stop_signal.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace qr::sim
