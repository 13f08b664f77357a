// The overlay's pages, style sheet and script, compiled into the program from
// qrtvassit/overlay/pages at build time (page_files.cpp is generated).
#pragma once

#include <string_view>

namespace qr::overlay {

struct PageFile {
  std::string_view path;          // "/chat", "/gifts", "/overlay.css", "/overlay.js"
  std::string_view content_type;  // without its charset: every file is UTF-8
  std::string_view content;
};

// The file served at `path`, or nullptr.
const PageFile* FindPageFile(std::string_view path);

}  // namespace qr::overlay
