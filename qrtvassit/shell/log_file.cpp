/*
 * Wraps win::File with argument checks and counters. Both opens go to win::File::Open, splitting
 * the access bits into read and write and passing the disposition through as its number. Every
 * write goes through Write, which counts the requested bytes and marks the file written on any
 * positive result.
 */
#include "qrtvassit/shell/log_file.h"

#include <cstring>
#include <string>

#include "common/win/assertion.h"
#include "common/win/text.h"

namespace qr::qrba {
namespace {

constexpr size_t kWideBufferBytes = 4096;

}  // namespace

bool LogFile::Open(const char16_t* path, uint32_t access, uint32_t disposition) {
  if (!QR_ASSERT_TEXT("LogFile", path != nullptr, "lpFile")) return false;
  file_ = win::File::Open(win::Utf16ToUtf8(path), access & kRead, access & kWrite,
                          static_cast<win::File::Disposition>(disposition));
  return file_.IsOpen();
}

int64_t LogFile::Write(const void* bytes, size_t length) {
  // A null buffer is accepted only with length zero.
  if (!QR_ASSERT_TEXT("LogFile", bytes != nullptr || length == 0, "lpBuffer")) return -1;
  if (!file_.IsOpen()) return -1;
  // The requested length is counted before writing, so a short or failed write still adds all of
  // it.
  bytes_written_ += length;
  const int64_t n = file_.Write(bytes, length);
  if (n > 0) written_ = true;
  return n;
}

bool LogFile::WriteWide(const char16_t* text) {
  if (!QR_ASSERT_TEXT("LogFile", text != nullptr, "lpBuffer")) return false;
  const std::string utf8 = win::Utf16ToUtf8(text);
  // The limit is 4096 minus one. For example, a 5000-byte UTF-8 form writes nothing and reports
  // true.
  if (utf8.size() > kWideBufferBytes - 1) return true;  // does not fit: nothing to write
  return Write(utf8.data(), utf8.size()) == static_cast<int64_t>(utf8.size());
}

bool LogFile::WriteNarrow(const char* text) {
  if (!QR_ASSERT_TEXT("LogFile", text != nullptr, "lpBuffer")) return false;
  const size_t n = std::strlen(text);
  return Write(text, n) == static_cast<int64_t>(n);
}

bool LogFile::Flush() { return file_.Flush(); }

void LogFile::Close() { file_.Close(); }

bool LogFile::OpenUtf8(const std::string& path, uint32_t access, uint32_t disposition) {
  file_ = win::File::Open(path, access & kRead, access & kWrite,
                          static_cast<win::File::Disposition>(disposition));
  return file_.IsOpen();
}

}  // namespace qr::qrba
