/*
 * Computes SHA-256 through OpenSSL's EVP interface and compares it with an expected hex string.
 * FdSha256Hex reads with pread from offset 0, so the descriptor's own offset is untouched; the
 * path variants open the file and pass its descriptor on.
 */
#include "launcher/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <vector>

#include "common/win/unique_fd.h"

namespace qr::launcher {

std::optional<std::string> FdSha256Hex(int fd) {
  if (fd < 0) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::vector<char> block(64 * 1024);
  for (off_t offset = 0;;) {
    const ssize_t got = pread(fd, block.data(), block.size(), offset);
    // An interrupted read is retried at the same offset.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    // A read of zero bytes means end of file, so an empty file yields the digest of no data.
    if (got == 0) break;
    if (EVP_DigestUpdate(ctx.get(), block.data(), static_cast<size_t>(got)) != 1) return std::nullopt;
    offset += got;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two lower-case digits, high nibble first: 0xA7 gives "a7", so 32 bytes
    // make 64 characters.
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

std::optional<std::string> FileSha256Hex(const std::string& path) {
  const win::detail::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return FdSha256Hex(fd.get());
}

bool FdMatchesSha256(int fd, const std::string& expected_hex) {
  // Any length other than 64, including an empty string, fails before the file is read.
  if (expected_hex.size() != 64) return false;
  std::string expected = expected_hex;
  std::transform(expected.begin(), expected.end(), expected.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // After lowering, a single non-hex character rejects the expectation.
  if (!std::all_of(expected.begin(), expected.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return false;
  const std::optional<std::string> actual = FdSha256Hex(fd);
  return actual && *actual == expected;
}

bool FileMatchesSha256(const std::string& path, const std::string& expected_hex) {
  const win::detail::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // A file that cannot be opened never matches.
  return fd.valid() && FdMatchesSha256(fd.get(), expected_hex);
}

}  // namespace qr::launcher
