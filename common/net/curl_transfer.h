// One HTTP exchange on libcurl with the transport's fixed rules (user agent, connect
// time-out and retries, no cache, no cookies, stall limit); shared by the three public
// operations in http.h. Private to common/net.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qr::net::detail {

// Receives the final response: its head once, then the body as it arrives.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // Called once, before the first body byte (or at the end when the body is empty).
  // content_length is -1 when the header is absent. False refuses the body.
  virtual bool OnResponse(long status, long long content_length) = 0;
  // False ends the transfer as refused.
  virtual bool OnData(std::string_view bytes) = 0;
};

struct TransferRequest {
  std::u16string_view url;
  std::chrono::milliseconds connect_timeout{1000};
  bool use_system_proxy = true;  // false: straight to the host, whatever the environment says
  std::optional<std::string_view> post_form;  // a form POST when set, else a GET
  std::chrono::milliseconds receive_stall_limit{30000};
  // The whole exchange, connect attempts included, ends by then like a failed read.
  std::chrono::milliseconds overall_limit{60000};
};

enum class TransferResult {
  kNoResponse,  // no final response head arrived (connect failed, stalled, closed early)
  kRefused,     // the sink refused the response or its body
  kResponse,    // a response arrived; its body may be cut short by a failed read
};

// `status` (when given) receives the final response's status code, 0 without one.
TransferResult RunTransfer(const TransferRequest& request, BodySink& sink, long* status = nullptr);

}  // namespace qr::net::detail
