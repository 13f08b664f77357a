/*
 * Byte-level helpers for the minidump writer: a DumpFile appends pieces at a growing end offset
 * and returns each piece's 32-bit location, while AppendMemory, AppendMaps and AppendString stage
 * bytes in a caller-supplied scratch buffer before appending them. After the first failed write,
 * ok() stays false and later writes are dropped, so callers can check it once at the end.
 */
#include "common/win/detail/minidump_file.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qr::win::minidump {
namespace {

constexpr size_t kMaxNameUnits = 1024;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

Fields::Fields(uint8_t* data, size_t size) : data_(data) { std::memset(data, 0, size); }

Location DumpFile::Append(const void* data, size_t size) {
  // The location is taken before writing, and end_ advances even when the write fails, so later
  // offsets stay consistent.
  Location where{static_cast<uint32_t>(size), static_cast<uint32_t>(end_)};
  WriteAt(end_, data, size);
  end_ += size;
  if (end_ > UINT32_MAX) ok_ = false;  // every reference in the format is 32-bit
  return where;
}

void DumpFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (ok_ && size > 0) {
    const ssize_t n = pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte pwrite would make no progress, so it fails the file just as an error does.
    if (n <= 0) {
      ok_ = false;
      break;
    }
    p += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
}

size_t CopyMemory(void* to, uintptr_t from, size_t size) {
  iovec local{to, size};
  iovec remote{reinterpret_cast<void*>(from), size};
  // process_vm_readv on this process returns an error instead of raising SIGSEGV for unmapped
  // memory, and a partial count is possible.
  const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

Location AppendMemory(DumpFile& file, uintptr_t start, size_t size, char* scratch,
                      size_t scratch_size) {
  Location where{static_cast<uint32_t>(size), static_cast<uint32_t>(file.end())};
  for (size_t done = 0; done < size && file.ok();) {
    const size_t n = size - done < scratch_size ? size - done : scratch_size;
    const size_t copied = CopyMemory(scratch, start + done, n);
    // Zero-filling the unread rest keeps the piece at the size already recorded in its location.
    if (copied < n) std::memset(scratch + copied, 0, n - copied);
    file.Append(scratch, n);
    done += n;
  }
  return where;
}

void MapsScanner::Feed(const char* text, size_t size) {
  for (size_t i = 0; i < size; ++i) Take(text[i]);
}

void MapsScanner::Take(char c) {
  // Each line starts fresh: only the first two hex fields are read, and the rest of the line is
  // ignored until its newline.
  if (c == '\n') {
    field_ = 0;
    start_ = end_ = 0;
    return;
  }
  if (field_ == 0) {
    if (c == '-') field_ = 1;
    else if (HexValue(c) >= 0) start_ = start_ * 16 + static_cast<uintptr_t>(HexValue(c));
  } else if (field_ == 1) {
    if (HexValue(c) >= 0) {
      end_ = end_ * 16 + static_cast<uintptr_t>(HexValue(c));
    } else {
      field_ = 2;
      // The first non-hex character after the end address closes the range. Because the lines come
      // in address order, for wanted 0x7ffd1000 the line "7ffd0000-7ffd2000 ..." is the first
      // whose end lies above it, and later lines cannot replace it.
      if (!found_ && wanted_ < end_) {
        found_ = true;
        found_end_ = end_;
      }
    }
  }
}

Location AppendMaps(DumpFile& file, MapsScanner& scanner, char* scratch, size_t scratch_size) {
  Location where{0, static_cast<uint32_t>(file.end())};
  int fd;
  do {
    fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return where;
  for (;;) {
    const ssize_t n = read(fd, scratch, scratch_size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    scanner.Feed(scratch, static_cast<size_t>(n));
    file.Append(scratch, static_cast<size_t>(n));
    where.size += static_cast<uint32_t>(n);
  }
  close(fd);
  return where;
}

uint32_t AppendString(DumpFile& file, const char* utf8, char* scratch, size_t scratch_size) {
  auto* units = reinterpret_cast<uint8_t*>(scratch) + 4;
  // Scratch holds a 4-byte length, the UTF-16 units and a 2-byte terminator, hence the 6; the unit
  // count is also capped at kMaxNameUnits.
  const size_t max_units = (scratch_size - 6) / 2 < kMaxNameUnits ? (scratch_size - 6) / 2 : kMaxNameUnits;
  size_t count = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
  // Requiring room for two units means a surrogate pair always fits.
  while (*s != 0 && count + 2 <= max_units) {
    uint32_t c = *s++;
    int more = 0;
    if (c >= 0xF0) { c &= 0x07; more = 3; }
    else if (c >= 0xE0) { c &= 0x0F; more = 2; }
    else if (c >= 0xC0) { c &= 0x1F; more = 1; }
    else if (c >= 0x80) { c = 0xFFFD; }
    for (; more > 0; --more) {
      // A bad continuation byte gives U+FFFD and is left unconsumed, so it is read again as the
      // next lead byte; a lone byte in 0x80 to 0xBF also gives U+FFFD.
      if ((*s & 0xC0) != 0x80) { c = 0xFFFD; break; }
      c = (c << 6) | (*s++ & 0x3F);
    }
    if (c >= 0x10000) {
      // Above U+FFFF a surrogate pair is written: U+1F600 becomes 0xF600, then high 0xD83D and low
      // 0xDE00.
      c -= 0x10000;
      const uint16_t high = static_cast<uint16_t>(0xD800 + (c >> 10));
      const uint16_t low = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
      units[2 * count] = static_cast<uint8_t>(high);
      units[2 * count + 1] = static_cast<uint8_t>(high >> 8);
      units[2 * count + 2] = static_cast<uint8_t>(low);
      units[2 * count + 3] = static_cast<uint8_t>(low >> 8);
      count += 2;
    } else {
      units[2 * count] = static_cast<uint8_t>(c);
      units[2 * count + 1] = static_cast<uint8_t>(c >> 8);
      ++count;
    }
  }
  units[2 * count] = units[2 * count + 1] = 0;
  // The length field counts bytes and excludes the terminator.
  Fields(reinterpret_cast<uint8_t*>(scratch), 4).U32(0, static_cast<uint32_t>(count * 2));
  return file.Append(scratch, 4 + count * 2 + 2).rva;
}

}  // namespace qr::win::minidump
