/*
 * Reads the barrage display settings from the shared settings file and writes defaults for missing
 * ones. The reader clamps opacity into a percent, and two linear formulas turn that percent into a
 * window alpha.
 */
#include "qrtvassit/windows/display_settings.h"

#include <algorithm>

#include "common/win/profile.h"
#include "qrtvassit/shell/settings_store.h"

namespace qrba {
namespace {

int ReadInt(const char* key, uint32_t default_value) {
  return static_cast<int>(win::ReadProfileInt(SettingsFile(), kSettingsSection, key, default_value));
}

}  // namespace

void WriteMissingDisplayDefaults() {
  const std::string file = SettingsFile();
  if (ReadInt(key::kFrontSize, 0) == 0)
    win::WriteProfileInt(file, kSettingsSection, key::kFrontSize, kDefaultFrontSize);
  // With -1 as the default a missing key is detected, while a stored 0 stays.
  if (ReadInt(key::kTransBack, static_cast<uint32_t>(-1)) == -1)
    win::WriteProfileInt(file, kSettingsSection, key::kTransBack, kDefaultTransBack);
  if (win::ReadProfileString(file, kSettingsSection, key::kFrontColor, "").empty())
    win::WriteProfileString(file, kSettingsSection, key::kFrontColor, kDefaultFrontColor);
}

int ReadOpacityPercent(int default_value) {
  return std::clamp(ReadInt(key::kTransBack, static_cast<uint32_t>(default_value)), 0, 100);
}

DisplaySettings ReadDisplaySettings() {
  DisplaySettings settings;
  settings.font_size = ReadInt(key::kFrontSize, 0);
  settings.font_colour =
      win::ReadProfileString(SettingsFile(), kSettingsSection, key::kFrontColor, kDefaultFrontColor);
  settings.opacity = ReadOpacityPercent(0);
  return settings;
}

// 153 steps over the percent range: 0 gives 70 and 100 gives 223. ChangedAlpha spans 60-213.
int StartupAlpha(int opacity_percent) { return opacity_percent * 153 / 100 + 70; }

int ChangedAlpha(int opacity_percent) { return opacity_percent * 153 / 100 + 60; }

}  // namespace qrba
