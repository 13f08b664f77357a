// SHA-256 of a file, for checking a download against the digest it must have.
#pragma once

#include <optional>
#include <string>

namespace qr::launcher {

// Lower-case hexadecimal; nullopt when the file cannot be read.
std::optional<std::string> FileSha256Hex(const std::string& path);

// The same for an open file, read from its start (its offset is left alone).
std::optional<std::string> FdSha256Hex(int fd);

// True when the file's SHA-256 equals `expected_hex` (case-insensitive). An empty or
// malformed expectation matches nothing.
bool FileMatchesSha256(const std::string& path, const std::string& expected_hex);
bool FdMatchesSha256(int fd, const std::string& expected_hex);

}  // namespace qr::launcher
