/*
 * Reads and fills in the "[Overlay]" section of the settings file and makes the access token.
 * LoadOverlaySettings writes back a missing Enable and any new token, so the next run reads the
 * same values. The token is kernel randomness in lowercase hex, and IsWellFormedToken accepts
 * exactly that shape.
 */
#include "qrtvassit/overlay/overlay_settings.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

#include "common/win/profile.h"
#include "qrtvassit/shell/settings_store.h"

namespace qr::overlay {
namespace {

constexpr char kEnableKey[] = "Enable";
constexpr char kPortKey[] = "Port";
constexpr char kTokenKey[] = "Token";

bool FillRandom(unsigned char* out, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    // getrandom may return fewer bytes than asked, so the loop continues from where it stopped.
    const ssize_t got = getrandom(out + filled, size - filled, 0);
    if (got < 0) {
      // A call interrupted by a signal is retried; any other error fails the whole fill.
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

std::string MakeOverlayToken() {
  std::array<unsigned char, kTokenBytes> bytes{};
  // On failure the token is empty, which Start treats as a reason not to serve.
  if (!FillRandom(bytes.data(), bytes.size())) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    // High nibble first: byte 0x3c gives "3c", so 16 bytes give 32 digits.
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool IsWellFormedToken(const std::string& token) {
  // Uppercase hex and any other length are rejected, so such a stored token is replaced.
  if (token.size() != kTokenBytes * 2) return false;
  for (char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

OverlaySettings LoadOverlaySettings() {
  const std::string file = qrba::SettingsFile();
  OverlaySettings settings;
  if (!win::FindProfileValue(file, kOverlaySection, kEnableKey)) {
    win::WriteProfileInt(file, kOverlaySection, kEnableKey, 1);
  }
  settings.enabled = win::ReadProfileSignedInt(file, kOverlaySection, kEnableKey, 1) != 0;
  const int32_t port = win::ReadProfileSignedInt(file, kOverlaySection, kPortKey, kDefaultOverlayPort);
  // Values outside 1..65535, such as 0 or 70000, read as the default; the file is not rewritten.
  settings.port = port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : kDefaultOverlayPort;
  settings.token = win::ReadProfileString(file, kOverlaySection, kTokenKey, "", 128);
  if (!IsWellFormedToken(settings.token)) {
    settings.token = MakeOverlayToken();
    // Stored only when one was made; otherwise the next load tries again.
    if (!settings.token.empty()) win::WriteProfileString(file, kOverlaySection, kTokenKey, settings.token);
  }
  return settings;
}

void StoreOverlayPort(uint16_t port) {
  win::WriteProfileInt(qrba::SettingsFile(), kOverlaySection, kPortKey, port);
}

}  // namespace qr::overlay
