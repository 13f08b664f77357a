// The byte-level pieces of the minidump writer: little-endian fields, a file written
// front to back with 32-bit offsets, memory copied without faulting, the format's UTF-16
// strings, and a scanner of /proc/self/maps. No allocation (used in a signal handler).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qr::win::minidump {

// Little-endian fields written into a byte buffer at fixed offsets (the buffer is
// zeroed first).
class Fields {
 public:
  Fields(uint8_t* data, size_t size);
  void U8(size_t at, uint8_t v) { data_[at] = v; }
  void U16(size_t at, uint16_t v) { Put(at, v, 2); }
  void U32(size_t at, uint32_t v) { Put(at, v, 4); }
  void U64(size_t at, uint64_t v) { Put(at, v, 8); }

 private:
  void Put(size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) data_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  uint8_t* data_;
};

// Where a piece lies in the file: the format's location descriptor.
struct Location {
  uint32_t size = 0;
  uint32_t rva = 0;
};

// The dump file, written front to back; the header and directory are filled in last.
// The first failed write (or an offset past 4 GiB) makes ok() false for good.
class DumpFile {
 public:
  explicit DumpFile(int fd) : fd_(fd) {}
  bool ok() const { return ok_; }
  uint64_t end() const { return end_; }
  void Skip(size_t size) { end_ += size; }
  Location Append(const void* data, size_t size);
  void WriteAt(uint64_t offset, const void* data, size_t size);

 private:
  int fd_;
  uint64_t end_ = 0;
  bool ok_ = true;
};

// Copies this process's memory without faulting; the bytes copied (0 when unreadable).
size_t CopyMemory(void* to, uintptr_t from, size_t size);

// Appends a range of this process's memory; unreadable parts are written as zeros.
Location AppendMemory(DumpFile& file, uintptr_t start, size_t size, char* scratch,
                      size_t scratch_size);

// Appends a length-prefixed UTF-16 string with a terminator, the format's form of text;
// returns where it lies.
uint32_t AppendString(DumpFile& file, const char* utf8, char* scratch, size_t scratch_size);

// Reads the first two fields ("start-end") of each line of /proc/self/maps as it streams
// by, to find the first mapping that ends above an address: the one holding it or, for a
// stack pointer that ran past the end of its stack, the stack just above it.
class MapsScanner {
 public:
  explicit MapsScanner(uintptr_t wanted) : wanted_(wanted) {}
  void Feed(const char* text, size_t size);
  bool found() const { return found_; }
  uintptr_t found_end() const { return found_end_; }

 private:
  void Take(char c);

  uintptr_t wanted_;
  int field_ = 0;
  uintptr_t start_ = 0;
  uintptr_t end_ = 0;
  bool found_ = false;
  uintptr_t found_end_ = 0;
};

// Appends the text of /proc/self/maps, showing it to `scanner` on the way.
Location AppendMaps(DumpFile& file, MapsScanner& scanner, char* scratch, size_t scratch_size);

}  // namespace qr::win::minidump
