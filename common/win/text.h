// Text conversions: UTF-8 <-> UTF-16 and the "ANSI code page" of the process.
#pragma once

#include <string>
#include <string_view>

namespace qr::win {

// Well-formed conversions; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The narrow code page of the locale (LC_CTYPE from the environment). A C/POSIX or
// unset locale counts as UTF-8, so Chinese text is never lost to an ASCII locale.
std::string Utf16ToAnsi(std::u16string_view text);
std::u16string AnsiToUtf16(std::string_view text);
// Name of that code page as iconv knows it ("UTF-8" for the C locale).
std::string AnsiCodePageName();

// Cuts `text` to at most `max_units` UTF-16 units without splitting a surrogate pair.
std::u16string CutUtf16(std::u16string_view text, size_t max_units);

// ASCII case-insensitive equality (section and key names).
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace qr::win
