/*
 * Reads the three display keys from the settings file and writes their defaults, checking each
 * value before it reaches a window. Reading starts from the struct's defaults and replaces each
 * one only with a usable stored value. Both default writers share the colour and opacity part;
 * only the barrage window's writer also handles FrontSize.
 */
#include "qrtvassit/shell/display_settings.h"

#include <algorithm>
#include <cstdint>

#include "common/win/profile.h"

namespace qr::qrba {
namespace {

// The colour key is read into a buffer of 256 units, as the dialog reads it.
constexpr size_t kColourBufferUnits = 256;
// "TransBack" reads as this when it is missing.
constexpr int32_t kMissing = -1;

int32_t ReadSigned(const char* key, int32_t default_value) {
  return win::ReadProfileSignedInt(SettingsFile(), kSettingsSection, key, default_value);
}

void WriteColourAndOpacityDefaults() {
  const std::string file = SettingsFile();
  // Default -1 lets a missing key be told apart; a stored -1 also counts as missing.
  if (ReadSigned(key::kTransBack, kMissing) == kMissing) {
    win::WriteProfileInt(file, kSettingsSection, key::kTransBack, kDefaultTransBack);
  }
  // An empty colour counts as missing, but an invalid non-empty one is left as stored.
  if (win::ReadProfileString(file, kSettingsSection, key::kFrontColor, "", kColourBufferUnits).empty()) {
    win::WriteProfileString(file, kSettingsSection, key::kFrontColor, kDefaultFrontColor);
  }
}

// "#" followed by exactly six hexadecimal digits (either case).
bool IsColourText(const std::string& text) {
  // For example, "#FDfd0a" passes, while "fdfdfd" and "#fdfdfdff" fail on length.
  if (text.size() != 7 || text[0] != '#') return false;
  return std::all_of(text.begin() + 1, text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

}  // namespace

BarrageDisplaySettings ReadBarrageDisplaySettings() {
  BarrageDisplaySettings s;
  const int32_t size = ReadSigned(key::kFrontSize, 0);
  // A zero, negative or unreadable size keeps the struct's default.
  if (size > 0) s.font_size = size;

  std::string colour = win::ReadProfileString(SettingsFile(), kSettingsSection, key::kFrontColor,
                                              kDefaultFrontColor, kColourBufferUnits);
  if (IsColourText(colour)) s.font_color = std::move(colour);

  const int32_t opacity = ReadSigned(key::kTransBack, kMissing);
  // For example, 300 becomes 100 and -5 becomes 0.
  if (opacity != kMissing) s.opacity = std::clamp(opacity, 0, 100);
  return s;
}

void WriteBarrageWindowDefaults() {
  if (ReadSigned(key::kFrontSize, 0) == 0) {
    win::WriteProfileInt(SettingsFile(), kSettingsSection, key::kFrontSize, kDefaultFrontSize);
  }
  WriteColourAndOpacityDefaults();
}

void WriteSettingsDialogDefaults() { WriteColourAndOpacityDefaults(); }

}  // namespace qr::qrba
