// Text built in a fixed buffer without allocating: the crash path formats its report and
// file names with it, where the heap may be the thing that broke.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qr::win {

class FixedText {
 public:
  FixedText(char* buffer, size_t capacity);
  FixedText(const FixedText&) = delete;
  FixedText& operator=(const FixedText&) = delete;

  // Appends what fits; the text stays zero-terminated and Truncated() tells whether
  // anything was left off.
  FixedText& Add(const char* text);
  FixedText& Add(const char* text, size_t length);
  FixedText& AddChar(char c);
  FixedText& AddDecimal(int64_t value);
  // At least min_digits digits, zero-padded on the left ("%0*d").
  FixedText& AddDecimalPadded(uint64_t value, int min_digits);
  // Hexadecimal, at least min_digits digits, zero-padded ("%08X", "%x").
  FixedText& AddHex(uint64_t value, int min_digits, bool upper);

  void Clear();
  const char* c_str() const { return buffer_; }
  size_t size() const { return size_; }
  bool Truncated() const { return truncated_; }

 private:
  char* buffer_;
  size_t capacity_;
  size_t size_ = 0;
  bool truncated_ = false;
};

}  // namespace qr::win
