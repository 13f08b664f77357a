/*
 * Wraps a POSIX file descriptor with move-only ownership, where -1 marks a closed File and every
 * operation checks for it. Open maps the read/write flags and the disposition onto open() flags
 * and retries on EINTR.
 */
#include "common/win/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qr::win {

File::~File() { Close(); }

// The source is left at -1 so that its destructor does not close the descriptor now owned here.
File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

File File::Open(const std::string& path, bool read, bool write, Disposition disposition) {
  int flags = O_CLOEXEC;
  if (read && write) flags |= O_RDWR;
  else if (write) flags |= O_WRONLY;
  else flags |= O_RDONLY;
  switch (disposition) {
    case Disposition::kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case Disposition::kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case Disposition::kOpenExisting: break;
    case Disposition::kOpenAlways: flags |= O_CREAT; break;
    case Disposition::kTruncateExisting: flags |= O_TRUNC; break;
    // A value outside the enum gives a closed File without calling open().
    default: return File();
  }
  File file;
  do {
    // The 0644 mode matters only when the file is created.
    file.fd_ = open(path.c_str(), flags, 0644);
  } while (file.fd_ < 0 && errno == EINTR);
  return file;
}

int64_t File::Write(const void* bytes, size_t length) {
  if (fd_ < 0) return -1;
  ssize_t n;
  do {
    n = write(fd_, bytes, length);
  } while (n < 0 && errno == EINTR);
  // A failure after the retries is reported as 0, so WriteAll stops instead of moving its pointer
  // backwards.
  return n < 0 ? 0 : n;
}

bool File::WriteAll(const void* bytes, size_t length) {
  const char* p = static_cast<const char*>(bytes);
  while (length > 0) {
    const int64_t n = Write(p, length);
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool File::Flush() { return fd_ >= 0 && fsync(fd_) == 0; }

bool File::Close() {
  if (fd_ < 0) return true;
  const bool ok = close(fd_) == 0;
  fd_ = -1;
  return ok;
}

bool CreateEmptyFile(const std::string& path) {
  File file = File::Open(path, true, true, File::Disposition::kCreateAlways);
  return file.IsOpen() && file.Close();
}

}  // namespace qr::win
