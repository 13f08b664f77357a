#include "common/net/curl_transfer.h"

#include <curl/curl.h>

#include <memory>

#include "common/net/percent_encoding.h"
#include "common/net/user_agent.h"
#include "common/win/folders.h"
#include "common/win/text.h"

namespace qr::net::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Connect attempts in all, the first one included, before a host counts as unreachable.
constexpr int kConnectAttempts = 3;
constexpr long kMaxRedirects = 10;

void EnsureCurlInitialised() {
  // curl_global_init is not safe to race; a function-local static runs it exactly once.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && win::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimLine(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// -1 unless the text is a plain decimal number that fits.
long long ParseLength(std::string_view s) {
  if (s.empty() || s.size() > 18) return -1;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The head of the response being received; a followed redirect or an interim (1xx)
// response is followed by another head, so only the last complete one counts.
struct ResponseHead {
  long status = 0;
  long long content_length = -1;
  bool has_location = false;
  bool complete = false;

  void TakeLine(std::string_view line, bool follows_redirects) {
    if (StartsWithNoCase(line, "HTTP/")) {
      *this = ResponseHead{};
      const size_t space = line.find(' ');
      if (space != std::string_view::npos) {
        std::string_view code = line.substr(space + 1, 3);
        status = code.size() == 3 ? static_cast<long>(ParseLength(code)) : 0;
        if (status < 0) status = 0;
      }
      return;
    }
    const std::string_view trimmed = TrimLine(line);
    if (trimmed.empty()) {
      // A redirect libcurl follows is not the answer; one it does not follow (a POST's) is.
      const bool redirect = (status == 301 || status == 302 || status == 303 || status == 307 ||
                             status == 308) && has_location;
      complete = status >= 200 && !(redirect && follows_redirects);
      return;
    }
    if (StartsWithNoCase(trimmed, "content-length:")) {
      content_length = ParseLength(TrimLine(trimmed.substr(15)));
    } else if (StartsWithNoCase(trimmed, "location:")) {
      has_location = true;
    }
  }
};

struct TransferState {
  TransferState(BodySink& s, CURL* c, std::chrono::milliseconds limit, Clock::time_point end,
                bool follows)
      : sink(s), curl(c), stall_limit(limit), deadline(end), follows_redirects(follows) {}

  BodySink& sink;
  CURL* curl;
  std::chrono::milliseconds stall_limit;
  Clock::time_point deadline;
  bool follows_redirects;
  ResponseHead head;
  bool response_delivered = false;
  bool refused = false;
  bool any_bytes = false;
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_received = 0;
  curl_off_t last_sent = 0;

  void Touch() { last_activity = Clock::now(); }

  bool DeliverResponse() {
    if (response_delivered) return !refused;
    response_delivered = true;
    if (!sink.OnResponse(head.status, head.content_length)) refused = true;
    return !refused;
  }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<TransferState*>(user);
  const size_t n = size * count;
  state.Touch();
  state.any_bytes = true;
  state.head.TakeLine(std::string_view(data, n), state.follows_redirects);
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<TransferState*>(user);
  const size_t n = size * count;
  state.Touch();
  state.any_bytes = true;
  if (!state.DeliverResponse()) return 0;
  if (!state.sink.OnData(std::string_view(data, n))) {
    state.refused = true;
    return 0;
  }
  return n;
}

// libcurl has no receive time-out: this ends a transfer that has gone quiet. libcurl calls
// it at least once a second while waiting.
int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto& state = *static_cast<TransferState*>(user);
  if (Clock::now() >= state.deadline) return 1;
  curl_off_t connect_time = 0;
  curl_easy_getinfo(state.curl, CURLINFO_CONNECT_TIME_T, &connect_time);
  if (connect_time == 0 || received != state.last_received || sent != state.last_sent) {
    // Still connecting (the connect time-out rules that phase), or bytes moved.
    state.last_received = received;
    state.last_sent = sent;
    state.Touch();
    return 0;
  }
  return Clock::now() - state.last_activity > state.stall_limit ? 1 : 0;
}

bool IsConnectFailure(CURLcode rc, CURL* curl) {
  if (rc == CURLE_COULDNT_CONNECT) return true;
  if (rc != CURLE_OPERATION_TIMEDOUT) return false;
  curl_off_t connect_time = 0;
  curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect_time);
  return connect_time == 0;
}

}  // namespace

TransferResult RunTransfer(const TransferRequest& request, BodySink& sink, long* status) {
  EnsureCurlInitialised();
  CurlHandle curl(curl_easy_init());
  if (!curl) return TransferResult::kNoResponse;
  CURL* c = curl.get();

  const std::string url = EscapeUnsafeUrlBytes(win::Utf16ToUtf8(request.url));
  const std::string agent = UserAgentForExecutable(win::ExecutablePath());

  HeaderList headers;
  auto add_header = [&headers](const char* line) {
    curl_slist* grown = curl_slist_append(headers.get(), line);
    if (grown) {
      headers.release();
      headers.reset(grown);
    }
  };
  if (request.post_form) {
    add_header("Content-Type: application/x-www-form-urlencoded");
    add_header("Expect:");  // send the form at once, no 100-continue round trip
  } else {
    // Always from the origin server: no cache along the way may answer.
    add_header("Cache-Control: no-cache");
    add_header("Pragma: no-cache");
  }

  // GETs follow redirects; a POST takes whatever it is answered as its response.
  const bool follows_redirects = !request.post_form;
  const Clock::time_point deadline = Clock::now() + request.overall_limit;
  TransferState state(sink, c, request.receive_stall_limit, deadline, follows_redirects);

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
  curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);  // a proxy tunnel's head is no answer
  if (!request.use_system_proxy) curl_easy_setopt(c, CURLOPT_PROXY, "");  // "" = never a proxy
  if (request.post_form) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.post_form->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.post_form->size()));
  }
  if (follows_redirects) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }

  for (int attempt = 0;; ++attempt) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    // libcurl's own limit as well, for the phases in which it does not call OnProgress.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    state.Touch();
    const CURLcode rc = curl_easy_perform(c);
    if (attempt + 1 < kConnectAttempts && !state.any_bytes && IsConnectFailure(rc, c)) continue;
    break;
  }

  if (status) *status = state.head.complete || state.response_delivered ? state.head.status : 0;
  if (state.refused) return TransferResult::kRefused;
  if (!state.response_delivered && !state.head.complete) return TransferResult::kNoResponse;
  // An empty body still gets its head delivered (a download creates its empty file).
  if (!state.DeliverResponse()) return TransferResult::kRefused;
  return TransferResult::kResponse;
}

}  // namespace qr::net::detail
