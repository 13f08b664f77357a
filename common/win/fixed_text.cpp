/*
 * Appends text and numbers to a caller-owned buffer and always keeps one byte for the zero
 * terminator. Each numeric form builds its digits in a small local array and feeds them through
 * AddChar.
 */
#include "common/win/fixed_text.h"

namespace qr::win {

FixedText::FixedText(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {
  if (capacity_ > 0) buffer_[0] = '\0';
}

void FixedText::Clear() {
  size_ = 0;
  truncated_ = false;
  if (capacity_ > 0) buffer_[0] = '\0';
}

FixedText& FixedText::Add(const char* text, size_t length) {
  if (capacity_ == 0) {
    // With no buffer at all, only the truncation flag can record a non-empty append.
    truncated_ = truncated_ || length > 0;
    return *this;
  }
  for (size_t i = 0; i < length; ++i) {
    // One byte stays reserved for the terminator: with capacity 4, adding "hello" keeps "hel" and
    // sets truncated_.
    if (size_ + 1 >= capacity_) {
      truncated_ = true;
      break;
    }
    buffer_[size_++] = text[i];
  }
  buffer_[size_] = '\0';
  return *this;
}

FixedText& FixedText::Add(const char* text) {
  if (text == nullptr) return *this;
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return Add(text, n);
}

FixedText& FixedText::AddChar(char c) { return Add(&c, 1); }

FixedText& FixedText::AddDecimalPadded(uint64_t value, int min_digits) {
  char digits[24];
  int n = 0;
  do {
    // Digits come out least significant first and are emitted in reverse, with padding capped by
    // the array size, so 7 with min_digits 3 gives "007".
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n < min_digits && n < static_cast<int>(sizeof digits)) digits[n++] = '0';
  while (n > 0) AddChar(digits[--n]);
  return *this;
}

FixedText& FixedText::AddDecimal(int64_t value) {
  if (value < 0) {
    AddChar('-');
    // Negating in unsigned arithmetic keeps the smallest value representable.
    return AddDecimalPadded(0 - static_cast<uint64_t>(value), 1);
  }
  return AddDecimalPadded(static_cast<uint64_t>(value), 1);
}

FixedText& FixedText::AddHex(uint64_t value, int min_digits, bool upper) {
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[20];
  int n = 0;
  do {
    digits[n++] = alphabet[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (n < min_digits && n < static_cast<int>(sizeof digits)) digits[n++] = '0';
  while (n > 0) AddChar(digits[--n]);
  return *this;
}

}  // namespace qr::win
