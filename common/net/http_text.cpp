// HttpGetText and HttpPostForm: the answer is read as consecutive 16383-byte blocks of
// the received stream, each appended up to its first zero byte, whatever piece sizes the
// network delivers.
#include <algorithm>
#include <cstring>

#include "common/net/curl_transfer.h"
#include "common/net/http.h"

namespace qr::net {
namespace {

constexpr size_t kTextBlockSize = 16383;
constexpr std::chrono::milliseconds kGetConnectTimeout{1000};
constexpr std::chrono::milliseconds kPostConnectTimeout{10000};

class TextBlockSink final : public detail::BodySink {
 public:
  explicit TextBlockSink(std::string& out) : out_(out) { block_.reserve(kTextBlockSize); }

  bool OnResponse(long, long long) override { return true; }

  bool OnData(std::string_view bytes) override {
    while (!bytes.empty()) {
      const size_t take = std::min(kTextBlockSize - block_.size(), bytes.size());
      block_.append(bytes.data(), take);
      bytes.remove_prefix(take);
      if (block_.size() == kTextBlockSize) Flush();
    }
    return true;
  }

  // The last, shorter block.
  void Finish() {
    if (!block_.empty()) Flush();
  }

 private:
  void Flush() {
    out_.append(block_.data(), strnlen(block_.data(), block_.size()));
    block_.clear();
  }

  std::string& out_;
  std::string block_;
};

std::chrono::milliseconds OverallLimit(const HttpOptions& options) {
  return options.overall_limit.count() > 0 ? options.overall_limit : kDefaultTextOverallLimit;
}

bool ReadText(const detail::TransferRequest& request, std::string& body, long* status = nullptr) {
  TextBlockSink sink(body);
  const bool answered = detail::RunTransfer(request, sink, status) == detail::TransferResult::kResponse;
  // A transfer cut short still hands on the text that arrived.
  sink.Finish();
  return answered;
}

}  // namespace

bool HttpGetText(std::u16string_view url, std::string& body, const HttpOptions& options) {
  detail::TransferRequest request;
  request.url = url;
  request.connect_timeout = kGetConnectTimeout;
  request.use_system_proxy = true;
  request.receive_stall_limit = options.receive_stall_limit;
  request.overall_limit = OverallLimit(options);
  return ReadText(request, body);
}

bool HttpPostForm(std::u16string_view url, std::string_view form, std::string& body,
                  const HttpOptions& options) {
  long status = 0;
  return HttpPostForm(url, form, body, status, options);
}

bool HttpPostForm(std::u16string_view url, std::string_view form, std::string& body, long& status,
                  const HttpOptions& options) {
  status = 0;
  // The form is a zero-terminated text: nothing after a zero byte is sent.
  const size_t zero = form.find('\0');
  if (zero != std::string_view::npos) form = form.substr(0, zero);
  detail::TransferRequest request;
  request.url = url;
  request.connect_timeout = kPostConnectTimeout;
  request.use_system_proxy = false;
  request.post_form = form;
  request.receive_stall_limit = options.receive_stall_limit;
  request.overall_limit = OverallLimit(options);
  return ReadText(request, body, &status);
}

}  // namespace qr::net
