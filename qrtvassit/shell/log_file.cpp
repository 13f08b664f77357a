#include "qrtvassit/shell/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/win/assertion.h"
#include "common/win/text.h"

namespace qrba {
namespace {

constexpr size_t kWideBufferBytes = 4096;

int OpenFlags(uint32_t access, uint32_t disposition, bool& ok) {
  ok = true;
  int flags = O_CLOEXEC;
  const bool read = access & LogFile::kRead;
  const bool write = access & LogFile::kWrite;
  if (read && write) flags |= O_RDWR;
  else if (write) flags |= O_WRONLY;
  else flags |= O_RDONLY;
  switch (disposition) {
    case LogFile::kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case LogFile::kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case LogFile::kOpenExisting: break;
    case LogFile::kOpenAlways: flags |= O_CREAT; break;
    case LogFile::kTruncateExisting: flags |= O_TRUNC; break;
    default: ok = false;
  }
  return flags;
}

}  // namespace

LogFile::~LogFile() { Close(); }

bool LogFile::Open(const char16_t* path, uint32_t access, uint32_t disposition) {
  if (!QR_ASSERT("LogFile", path != nullptr)) return false;
  Close();
  bool ok = false;
  const int flags = OpenFlags(access, disposition, ok);
  if (!ok) return false;
  const std::string utf8 = win::Utf16ToUtf8(path);
  do {
    fd_ = open(utf8.c_str(), flags, 0644);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0;
}

int64_t LogFile::Write(const void* bytes, size_t length) {
  if (!QR_ASSERT("LogFile", bytes != nullptr || length == 0)) return -1;
  if (fd_ < 0) return -1;
  bytes_written_ += length;
  ssize_t n;
  do {
    n = write(fd_, bytes, length);
  } while (n < 0 && errno == EINTR);
  if (n > 0) written_ = true;
  return n < 0 ? 0 : n;
}

bool LogFile::WriteWide(const char16_t* text) {
  if (!QR_ASSERT("LogFile", text != nullptr)) return false;
  const std::string utf8 = win::Utf16ToUtf8(text);
  if (utf8.size() > kWideBufferBytes - 1) return true;  // does not fit: nothing to write
  return Write(utf8.data(), utf8.size()) == static_cast<int64_t>(utf8.size());
}

bool LogFile::WriteNarrow(const char* text) {
  if (!QR_ASSERT("LogFile", text != nullptr)) return false;
  const size_t n = std::strlen(text);
  return Write(text, n) == static_cast<int64_t>(n);
}

bool LogFile::Flush() { return fd_ >= 0 && fsync(fd_) == 0; }

void LogFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace qrba
