// The barrage window's opacity rules that need no window: the alpha formulas over the
// opacity as the settings read it.
#include <gtest/gtest.h>

#include "common/win/profile.h"
#include "qrtvassit/shell/settings_store.h"
#include "qrtvassit/shell/display_settings.h"
#include "qrtvassit/windows/opacity.h"
#include "support/test_env.h"

using namespace qr;

namespace {

// Each case writes the stored TransBack text and reads it back as a percent. The expected percents
// show values above 100 kept at 100, values below 0 kept at 0, and a missing key read as 100.
// Across the table the startup alpha runs from 70 at 0 % to 223 at 100 %, and the changed alpha is
// 10 less in every row.
TEST(DisplaySettingsTest, OpacityIsReadAsAPercentAndGivesTheStartAndChangeAlphas) {
  qrtest::ScopedHome home;
  qrba::InitSettingsFile(home / "data", qrba::kSettingsFileName);
  const struct {
    const char* stored;  // nullptr: the key is missing
    int percent;
    int start_alpha;
    int changed_alpha;
  } cases[] = {
      {"100", 100, 223, 213}, {"0", 0, 70, 60},     {"30", 30, 115, 105},
      {"50", 50, 146, 136},   {"150", 100, 223, 213}, {"-20", 0, 70, 60},
      {nullptr, 100, 223, 213},
  };
  for (const auto& c : cases) {
    if (c.stored) {
      win::WriteProfileString(qrba::SettingsFile(), qrba::kSettingsSection, qrba::key::kTransBack, c.stored);
    } else {
      // Rewriting the file with only the section header removes the TransBack key, so the read
      // falls back to its default.
      qrtest::WriteFileText(qrba::SettingsFile(), "[QrbaCfg]\n");
    }
    // The same percent feeds both alpha formulas, so a clamped read such as 150 → 100 also gives
    // the 100 % alphas.
    const int percent = qrba::ReadBarrageDisplaySettings().opacity;
    EXPECT_EQ(percent, c.percent) << c.stored;
    EXPECT_EQ(qrba::StartupAlpha(percent), c.start_alpha) << c.stored;
    EXPECT_EQ(qrba::ChangedAlpha(percent), c.changed_alpha) << c.stored;
  }
}

// A stored font size of "0" is replaced by the default "12". In the second pass, a TransBack of
// "0" and every other stored value survive a repeated call.
TEST(DisplaySettingsTest, FirstStartWritesTheDefaultsAndKeepsStoredValues) {
  qrtest::ScopedHome home;
  qrba::InitSettingsFile(home / "data", qrba::kSettingsFileName);
  const std::string file = qrba::SettingsFile();
  const auto value = [&](const char* key) {
    return win::ReadProfileString(file, qrba::kSettingsSection, key, "<missing>");
  };
  win::WriteProfileString(file, qrba::kSettingsSection, qrba::key::kFrontSize, "0");
  qrba::WriteBarrageWindowDefaults();
  EXPECT_EQ(value(qrba::key::kFrontSize), "12");
  EXPECT_EQ(value(qrba::key::kTransBack), "100");
  EXPECT_EQ(value(qrba::key::kFrontColor), "#fdfdfd");

  win::WriteProfileString(file, qrba::kSettingsSection, qrba::key::kFrontSize, "20");
  win::WriteProfileString(file, qrba::kSettingsSection, qrba::key::kTransBack, "0");
  win::WriteProfileString(file, qrba::kSettingsSection, qrba::key::kFrontColor, "#00ff00");
  qrba::WriteBarrageWindowDefaults();
  EXPECT_EQ(value(qrba::key::kFrontSize), "20");
  EXPECT_EQ(value(qrba::key::kTransBack), "0");
  EXPECT_EQ(value(qrba::key::kFrontColor), "#00ff00");
}

}  // namespace
