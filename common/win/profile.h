// Profile (ini) files with the rules of the classic profile functions: section and key
// names compare case-insensitively, a missing key yields the caller's default, and a
// write keeps every other line. Files are UTF-8 on disk; names and values are UTF-8.
//
// Writes replace the file atomically (temp file + rename) while holding an advisory
// lock on a separate, stable lock file beside it, so concurrent writers in several
// processes never lose each other's keys and never leave a torn file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qr::win {

// Integer read: the value's leading sign and digits, accumulated modulo 2^32 (so a
// tick count above 2^31 reads back intact); 0 when the value has no digits;
// `default_value` when the file, section or key is missing.
uint32_t ReadProfileInt(const std::string& file, const std::string& section,
                        const std::string& key, uint32_t default_value);

// The same read as a signed 32-bit number, for keys whose callers tell "missing" by a
// negative default such as -1 (a stored "-1" reads the same as a missing key).
int32_t ReadProfileSignedInt(const std::string& file, const std::string& section,
                             const std::string& key, int32_t default_value);

// String read into a buffer of `buffer_units` UTF-16 units: the value is cut to
// buffer_units - 1 units on a character boundary. Missing key: the default (also cut).
std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& default_value,
                              size_t buffer_units = 256);

// The raw value when the key is present.
std::optional<std::string> FindProfileValue(const std::string& file, const std::string& section,
                                            const std::string& key);

// Creates file, section and key as needed. Returns false when the file cannot be written
// (an existing file without write permission, read-only to its owner, or unreadable is
// left exactly as it is), and refuses (writes nothing) a value or name with a line break, a section name with "]"
// and a key with "=" or a leading "[".
bool WriteProfileString(const std::string& file, const std::string& section,
                        const std::string& key, const std::string& value);

// Integer values are written as decimal text.
bool WriteProfileInt(const std::string& file, const std::string& section,
                     const std::string& key, int64_t value);

}  // namespace qr::win
