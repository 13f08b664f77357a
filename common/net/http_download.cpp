// HttpDownloadFile: the body goes to the file in consecutive 1024-byte blocks, with a
// progress call after each block and one more after the end of the data.
#include <algorithm>

#include "common/net/curl_transfer.h"
#include "common/net/http.h"
#include "common/win/file.h"

namespace qr::net {
namespace {

constexpr size_t kFileBlockSize = 1024;
constexpr std::chrono::milliseconds kDownloadConnectTimeout{1000};

class FileBlockSink final : public detail::BodySink {
 public:
  FileBlockSink(const std::string& path, DownloadProgressFn progress, void* context,
                const HttpOptions& options)
      : path_(path),
        progress_(progress),
        context_(context),
        require_status_200_(options.require_status_200),
        disposition_(options.create_new ? win::File::Disposition::kCreateNew
                                        : win::File::Disposition::kCreateAlways) {
    block_.reserve(kFileBlockSize);
  }

  FileBlockSink(const FileBlockSink&) = delete;
  FileBlockSink& operator=(const FileBlockSink&) = delete;

  bool OnResponse(long status, long long content_length) override {
    if (require_status_200_ && status != 200) return false;
    // Without a length there is no total to report progress against: no file at all.
    if (content_length < 0) return false;
    total_ = static_cast<double>(content_length);
    file_ = win::File::Open(path_, false, true, disposition_);
    return file_.IsOpen();
  }

  bool OnData(std::string_view bytes) override {
    while (!bytes.empty()) {
      const size_t take = std::min(kFileBlockSize - block_.size(), bytes.size());
      block_.append(bytes.data(), take);
      bytes.remove_prefix(take);
      if (block_.size() == kFileBlockSize && !WriteBlock()) return false;
    }
    return true;
  }

  // The last, shorter block, then the report of the final empty read. False when the
  // file could not take the data.
  bool Finish() {
    if (!block_.empty() && !WriteBlock()) return false;
    Report();
    return file_.Close();
  }

 private:
  bool WriteBlock() {
    // A full disk must not pass for a complete download.
    if (!file_.WriteAll(block_.data(), block_.size())) return false;
    received_ += static_cast<double>(block_.size());
    block_.clear();
    Report();
    return true;
  }

  void Report() {
    if (progress_) progress_(total_, received_, context_);
  }

  const std::string& path_;
  DownloadProgressFn progress_;
  void* context_;
  bool require_status_200_;
  win::File::Disposition disposition_;
  win::File file_;
  double total_ = 0;
  double received_ = 0;
  std::string block_;
};

}  // namespace

bool HttpDownloadFile(std::u16string_view url, const std::string& path, DownloadProgressFn progress,
                      void* context, const HttpOptions& options) {
  if (url.empty() || path.empty()) return false;
  detail::TransferRequest request;
  request.url = url;
  request.connect_timeout = kDownloadConnectTimeout;
  request.use_system_proxy = true;
  request.receive_stall_limit = options.receive_stall_limit;
  request.overall_limit =
      options.overall_limit.count() > 0 ? options.overall_limit : kDefaultDownloadOverallLimit;
  FileBlockSink sink(path, progress, context, options);
  if (detail::RunTransfer(request, sink) != detail::TransferResult::kResponse) return false;
  // A transfer cut short keeps the shortened file and still counts as written.
  return sink.Finish();
}

}  // namespace qr::net
