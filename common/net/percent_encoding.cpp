/*
 * Converts bytes to and from %XX escapes. PercentEncode escapes everything but the unreserved set,
 * and PercentDecode turns any well-formed escape back into its byte. EscapeUnsafeUrlBytes escapes
 * only blanks, control bytes and bytes above 0x7E. All escaping goes through AppendEscaped and its
 * upper-case digit table.
 */
#include "common/net/percent_encoding.h"

namespace qr::net {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, unsigned char byte) {
  out += '%';
  // High nibble first, then the low nibble: byte 0x20 gives '2' and '0', so a space becomes %20.
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentEncode(std::string_view raw) {
  std::string out;
  out.reserve(raw.size() * 3);
  for (char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) out += ch;
    else AppendEscaped(out, c);
  }
  return out;
}

std::string PercentDecode(std::string_view encoded, bool plus_as_space) {
  std::string out;
  out.reserve(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    const char ch = encoded[i];
    // Both digits must lie inside the text and be hexadecimal. Otherwise "%4" at the end, or
    // "%G1", is copied character by character, '%' included.
    if (ch == '%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 &&
        HexValue(encoded[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
      i += 2;
    } else if (ch == '+' && plus_as_space) {
      out += ' ';
    } else {
      out += ch;
    }
  }
  return out;
}

std::string EscapeUnsafeUrlBytes(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) AppendEscaped(out, c);
    else out += ch;
  }
  return out;
}

}  // namespace qr::net
