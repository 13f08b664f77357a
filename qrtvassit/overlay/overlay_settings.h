// The overlay's settings: section "[Overlay]" of the assistant's settings file
// (SettingsFile()), read and written through the profile functions on every use.
//   Enable  1 (default) serves the overlay, 0 does not
//   Port    the port to listen on; the port actually in use is written back
//   Token   the secret every overlay address carries; made once per installation
#pragma once

#include <cstdint>
#include <string>

namespace qr::overlay {

inline constexpr char kOverlaySection[] = "Overlay";
inline constexpr uint16_t kDefaultOverlayPort = 18090;
inline constexpr size_t kTokenBytes = 16;  // 32 hexadecimal digits

struct OverlaySettings {
  bool enabled = true;
  uint16_t port = kDefaultOverlayPort;
  std::string token;  // empty when no random token could be made
};

// Reads the section and fills in what is missing: a missing "Enable" is written as 1,
// a missing or unusable "Port" (not 1..65535) reads as the default, and a missing or
// malformed "Token" is replaced by a new random one, which is written back.
OverlaySettings LoadOverlaySettings();

// Writes the port the server listens on.
void StoreOverlayPort(uint16_t port);

// kTokenBytes from the kernel's random source as lowercase hexadecimal; empty when the
// source fails (the overlay then stays off rather than run with a guessable token).
std::string MakeOverlayToken();

// Exactly 2 * kTokenBytes lowercase hexadecimal digits.
bool IsWellFormedToken(const std::string& token);

}  // namespace qr::overlay
