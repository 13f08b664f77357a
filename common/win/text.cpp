/*
 * Converts between UTF-8 and UTF-16 with hand-written codecs that replace bad input with U+FFFD,
 * and between UTF-16 and the locale's narrow code page. The code page name is worked out once per
 * process from LC_CTYPE. When it is UTF-8, the own codecs are used; any other code page goes
 * through iconv with UTF-16LE on the wide side.
 */
#include "common/win/text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qr::win {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects cp up to 0x10FFFF, which every caller here guarantees. For example, U+4E2D gives E4 B8
// AD.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// For example, U+1F600 becomes 0xF600 after the subtraction, which is written as D83D DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Decodes one UTF-8 sequence at text[i]; advances i. Rejects overlongs and surrogates.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    // A stray continuation byte or a lead byte of 0xF8 or above uses up one byte and gives one
    // replacement.
    ++i;
    return kReplacement;
  }
  size_t j = i + 1;
  for (int k = 0; k < extra; ++k, ++j) {
    if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
      // i stops at the offending byte, so a byte that breaks a sequence is decoded again as the
      // start of the next one.
      i = j;
      return kReplacement;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
  }
  i = j;
  // An overlong form such as C0 80 decodes to 0, below the minimum of 0x80, and is replaced.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

std::string LocaleCodeset() {
  // newlocale with "" reads LC_ALL, LC_CTYPE and LANG from the environment without touching the
  // process's global locale; if it fails, UTF-8 is assumed.
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return "UTF-8";
  std::string codeset = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" ||
      codeset == "US-ASCII" || EqualsNoCase(codeset, "utf8")) {
    return "UTF-8";
  }
  return codeset;
}

bool IsUtf8Name(const std::string& name) { return EqualsNoCase(name, "UTF-8"); }

// Converts with iconv; unconvertible characters become '?'-like replacements by
// skipping one input unit, so the call always finishes.
std::string IconvConvert(const char* to, const char* from, const char* data, size_t size,
                         size_t unit) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  std::vector<char> buf(4096);
  char* in = const_cast<char*>(data);
  size_t in_left = size;
  while (in_left > 0) {
    char* o = buf.data();
    size_t o_left = buf.size();
    // On E2BIG the loop appends the full buffer and converts again, starting from the first
    // unconverted byte.
    size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buf.data(), buf.size() - o_left);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one unit of input.
      size_t skip = in_left < unit ? in_left : unit;
      in += skip;
      in_left -= skip;
    }
  }
  char* o = buf.data();
  size_t o_left = buf.size();
  // The call with null input flushes any pending shift state into the output.
  iconv(cd, nullptr, nullptr, &o, &o_left);
  out.append(buf.data(), buf.size() - o_left);
  iconv_close(cd);
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) AppendUtf16(out, DecodeUtf8(utf8, i));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    // A high surrogate counts only when a low one follows it; a lone high or low surrogate becomes
    // U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string AnsiCodePageName() {
  // The static is set up once, safely across threads; changes to the environment after the first
  // call are never seen.
  static const std::string name = LocaleCodeset();
  return name;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  const std::string cp = AnsiCodePageName();
  if (IsUtf8Name(cp)) return Utf16ToUtf8(text);
  // Passes the length in bytes with a unit of 2, so an unconvertible character skips one UTF-16
  // unit.
  return IconvConvert(cp.c_str(), "UTF-16LE", reinterpret_cast<const char*>(text.data()),
                      text.size() * 2, 2);
}

std::u16string AnsiToUtf16(std::string_view text) {
  const std::string cp = AnsiCodePageName();
  if (IsUtf8Name(cp)) return Utf8ToUtf16(text);
  std::string bytes = IconvConvert("UTF-16LE", cp.c_str(), text.data(), text.size(), 1);
  // An odd trailing byte is dropped by the division; the rest are copied into char16_t units as
  // they are.
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::u16string CutUtf16(std::u16string_view text, size_t max_units) {
  if (text.size() <= max_units) return std::u16string(text);
  size_t n = max_units;
  // A high surrogate at the cut is dropped with its pair. For example, max 3 of "a b D83D DE00"
  // keeps 2 units.
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return std::u16string(text.substr(0, n));
}

// Only ASCII letters are folded; every other byte must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace qr::win
