// Inviters' pictures: files "<display name>.png" in the "Pict" folder of the data folder,
// downloaded from the URL a push message names. The file name made from a display name
// never leaves "Pict", and a download only replaces the file once it is complete and is
// an image, so a half-written or foreign file is never shown.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/net/http.h"
#include "common/win/window_messages.h"

namespace qr::broadcaster {

// "<data folder>/Pict/<name>.png", the folder created when missing. Separators and
// control characters become '_', an empty name is "_", and a long one is cut so the
// file name stays within the file system's limit. No value when `data_folder` is empty
// or "Pict" cannot be made.
std::optional<std::string> AvatarPath(const std::string& data_folder, std::u16string_view display_name);

// PNG, JPEG, GIF, BMP or WebP by the file's first bytes.
bool IsImageFile(const std::string& path);

// Downloads `url` into a temporary file beside `path` and renames it over `path` when
// it is an image; otherwise (no answer, a status other than 200, no image) the
// temporary file goes and `path` stays as it was. Blocks for the transfer.
bool DownloadAvatar(std::u16string_view url, const std::string& path, const net::HttpOptions& http);

// A picture download never holds a caller: it runs on a short thread of its own, and
// `window` gets `message` (posted, no parameters) once a new picture is in place.
class AvatarFetcher {
 public:
  // Downloads that may run at once; an invitation beyond them shows no picture.
  static constexpr int kMaxRunning = 4;
  // A server that stops sending gives up after this long without a byte.
  static constexpr std::chrono::milliseconds kStallLimit{5000};

  // False when no download was started (too many running, nothing to fetch).
  static bool Start(std::string url, std::string path, win::HWND window, uint32_t message);
  // Downloads still running (tests).
  static int Running();

 private:
  static std::atomic<int> running_;
};

}  // namespace qr::broadcaster
