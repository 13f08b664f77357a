// A small file writer for reports (the crash reporter writes with it): counts what it
// hands to the system and remembers whether anything was written. A missing path or
// buffer is refused and reported under unit "LogFile" as "lpFile" or "lpBuffer", the
// names the writer's callers know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/win/file.h"

namespace qr::qrba {

class LogFile {
 public:
  // Access flags.
  static constexpr uint32_t kRead = 1;
  static constexpr uint32_t kWrite = 2;
  static constexpr uint32_t kShare = 4;  // sharing is advisory on POSIX; accepted, no effect
  // Creation dispositions, with their classic numeric values.
  static constexpr uint32_t kCreateNew = 1;
  static constexpr uint32_t kCreateAlways = 2;
  static constexpr uint32_t kOpenExisting = 3;
  static constexpr uint32_t kOpenAlways = 4;
  static constexpr uint32_t kTruncateExisting = 5;

  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // True when the file is open afterwards.
  bool Open(const char16_t* path, uint32_t access, uint32_t disposition);
  // Bytes written, or -1 when the file is not open.
  int64_t Write(const void* bytes, size_t length);
  // UTF-8 form of the text into at most 4095 bytes; a longer text writes nothing
  // (and still reports true). True when every byte was written.
  bool WriteWide(const char16_t* text);
  bool WriteNarrow(const char* text);
  bool Flush();
  void Close();
  // Opens a UTF-8 path as it stands; with a path whose capacity is reserved ahead, opening
  // allocates nothing (the crash reporter opens its report inside a signal handler).
  bool OpenUtf8(const std::string& path, uint32_t access, uint32_t disposition);

  bool IsOpen() const { return file_.IsOpen(); }
  uint64_t BytesWritten() const { return bytes_written_; }
  bool HasWritten() const { return written_; }

 private:
  win::File file_;
  uint64_t bytes_written_ = 0;
  bool written_ = false;
};

}  // namespace qr::qrba
