/*
 * Turns a display name into a picture path inside Pict and recognises an image by its first bytes.
 * It downloads through a numbered temporary file that is renamed into place only when it is an
 * image. AvatarFetcher runs each download on a detached thread and counts the running ones in one
 * shared atomic, so at most kMaxRunning go at once; a thread posts the caller's message only after
 * its rename succeeded.
 */
#include "qrtvassit/broadcaster/avatar_file.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/win/text.h"

namespace qr::broadcaster {
namespace {

// Most file systems allow 255 bytes per name; ".png" and the download's temporary
// suffix need room too.
constexpr size_t kMaxStemBytes = 200;

// Cuts UTF-8 text to at most `bytes` bytes without splitting a character.
std::string CutUtf8(std::string text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string SafeStem(std::u16string_view name) {
  std::u16string cleaned(name);
  // Only separators and control characters are replaced, so a name such as ".." becomes "...png"
  // and still names a file directly inside Pict.
  for (char16_t& c : cleaned)
    if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) c = u'_';
  std::string stem = CutUtf8(win::Utf16ToUtf8(cleaned), kMaxStemBytes);
  if (stem.empty()) stem.push_back('_');
  return stem;
}

}  // namespace

std::optional<std::string> AvatarPath(const std::string& data_folder, std::u16string_view display_name) {
  if (data_folder.empty()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(data_folder) / "Pict";
  // The creation error is not checked; only whether a folder is there afterwards decides.
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  std::string file = SafeStem(display_name);
  file += ".png";
  return (folder / file).string();
}

bool IsImageFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  in.read(head, sizeof head);
  // gcount gives the bytes actually read, so a file shorter than 12 bytes compares only what it
  // has.
  const std::string_view bytes(head, static_cast<size_t>(in.gcount()));
  auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
  if (starts("\x89PNG\r\n\x1a\n") || starts("\xFF\xD8\xFF") || starts("GIF87a") || starts("GIF89a") ||
      starts("BM"))
    return true;
  // WebP needs all 12 bytes: "RIFF", a 4-byte size, then "WEBP" at offset 8.
  return bytes.size() >= 12 && starts("RIFF") && bytes.substr(8, 4) == "WEBP";
}

bool DownloadAvatar(std::u16string_view url, const std::string& path, const net::HttpOptions& http) {
  // A process-wide counter gives every call its own temporary name, so two downloads to the same
  // path never write the same part file.
  static std::atomic<uint64_t> serial{0};
  const std::string part = path + ".part" + std::to_string(++serial);
  net::HttpOptions options = http;
  // Only a 200 reply counts; a page sent with another status is not saved.
  options.require_status_200 = true;
  bool placed = false;
  if (net::HttpDownloadFile(url, part, nullptr, nullptr, options) && IsImageFile(part)) {
    std::error_code error;
    std::filesystem::rename(part, path, error);
    placed = !error;
  }
  std::error_code ignored;
  // After a successful rename the part file is already gone and this removal fails quietly;
  // otherwise it clears the leftover.
  std::filesystem::remove(part, ignored);
  return placed;
}

std::atomic<int> AvatarFetcher::running_{0};

bool AvatarFetcher::Start(std::string url, std::string path, win::HWND window, uint32_t message) {
  if (url.empty() || path.empty()) return false;
  // Counting up before checking means two callers cannot both slip under the limit; the one over
  // it takes its count back.
  if (++running_ > kMaxRunning) {
    --running_;
    return false;
  }
  try {
    std::thread([url = std::move(url), path = std::move(path), window, message] {
      net::HttpOptions options;
      options.receive_stall_limit = kStallLimit;
      if (DownloadAvatar(win::Utf8ToUtf16(url), path, options)) win::PostMessage(window, message, 0, 0);
      // The count drops whether or not a picture arrived.
      --running_;
    }).detach();
  } catch (const std::exception&) {
    --running_;  // no thread to be had: no picture
    return false;
  }
  return true;
}

int AvatarFetcher::Running() { return running_.load(); }

}  // namespace qr::broadcaster
