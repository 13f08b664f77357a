#include "qrtvassit/shell/display_settings.h"

#include <gtest/gtest.h>

#include "support/test_env.h"

using namespace qr;

namespace {

// A settings file prepared by start-up, with `lines` added to its section.
class DisplaySettings : public ::testing::Test {
 protected:
  void Store(const std::string& lines) {
    qrtest::WriteFileText(file_, "[QrbaCfg]\nroomid=666\n" + lines);
  }
  std::string Stored() const { return qrtest::ReadFileText(file_); }

  qrtest::TempDir dir_;
  std::string file_ = [this] {
    qrba::InitSettingsFile(dir_.path(), qrba::kSettingsFileName);
    return qrba::SettingsFile();
  }();
};

TEST_F(DisplaySettings, ReadsOnlyWhatTheWindowsCanUse) {
  const struct {
    const char* stored;
    int font_size;
    const char* font_color;
    int opacity;
  } cases[] = {
      {"", 12, "#fdfdfd", 100},
      {"FrontSize=16\nFrontColor=#ff0000\nTransBack=50\n", 16, "#ff0000", 50},
      {"FrontSize=0\nTransBack=0\n", 12, "#fdfdfd", 0},  // 0 is a valid opacity
      {"FrontSize=abc\nFrontColor=\n", 12, "#fdfdfd", 100},
      {"FrontSize=-4\n", 12, "#fdfdfd", 100},
      {"FrontColor=\"#00Aa11\"\n", 12, "#00Aa11", 100},  // quotes are not part of a value
      {"FrontColor=\"#ff0000\n", 12, "#fdfdfd", 100},  // a stray quote
      {"FrontColor=#ff00\n", 12, "#fdfdfd", 100},
      {"FrontColor=#ff00000\n", 12, "#fdfdfd", 100},
      {"FrontColor=#gg0000\n", 12, "#fdfdfd", 100},
      {"FrontColor=red\n", 12, "#fdfdfd", 100},
      {"FrontColor=#ff0000\" bold=\"1\n", 12, "#fdfdfd", 100},
      {"TransBack=-1\n", 12, "#fdfdfd", 100},  // the marker of a missing key
      {"TransBack=300\n", 12, "#fdfdfd", 100},
      {"TransBack=-20\n", 12, "#fdfdfd", 0},
      {"TransBack=abc\n", 12, "#fdfdfd", 0},  // present, reads as 0
      {"TransBack=4294967295\n", 12, "#fdfdfd", 100},  // wraps to -1
  };
  for (const auto& c : cases) {
    Store(c.stored);
    const qrba::BarrageDisplaySettings s = qrba::ReadBarrageDisplaySettings();
    EXPECT_EQ(s.font_size, c.font_size) << c.stored;
    EXPECT_EQ(s.font_color, c.font_color) << c.stored;
    EXPECT_EQ(s.opacity, c.opacity) << c.stored;
  }
}

// The window writes a default only where a key is missing (or, for the size, reads 0); the
// dialog leaves the size alone. A value the reader refuses is not rewritten: in embedded
// mode the file belongs to the broadcaster program too.
TEST_F(DisplaySettings, DefaultsAreWrittenOnlyWhereAKeyIsMissing) {
  const struct {
    const char* stored;
    const char* after_window;
    const char* after_dialog;
  } cases[] = {
      {"", "FrontSize=12\nTransBack=100\nFrontColor=#fdfdfd\n", "TransBack=100\nFrontColor=#fdfdfd\n"},
      {"FrontSize=16\nFrontColor=#ff0000\nTransBack=0\n", "FrontSize=16\nFrontColor=#ff0000\nTransBack=0\n",
       "FrontSize=16\nFrontColor=#ff0000\nTransBack=0\n"},
      {"FrontSize=abc\nFrontColor=\nTransBack=-1\n", "FrontSize=12\nFrontColor=#fdfdfd\nTransBack=100\n",
       "FrontSize=abc\nFrontColor=#fdfdfd\nTransBack=100\n"},
      {"FrontColor=\"#ff0000\nTransBack=300\n", "FrontColor=\"#ff0000\nTransBack=300\nFrontSize=12\n",
       "FrontColor=\"#ff0000\nTransBack=300\n"},
  };
  for (const auto& c : cases) {
    Store(c.stored);
    qrba::WriteBarrageWindowDefaults();
    EXPECT_EQ(Stored(), std::string("[QrbaCfg]\nroomid=666\n") + c.after_window) << c.stored;
    Store(c.stored);
    qrba::WriteSettingsDialogDefaults();
    EXPECT_EQ(Stored(), std::string("[QrbaCfg]\nroomid=666\n") + c.after_dialog) << c.stored;
  }
}

TEST(DisplaySettingsWithoutFile, ReadAsTheDefaults) {
  qrtest::ScopedNoDataFolder no_data_folder;
  qrba::InitSettingsFile("", qrba::kSettingsFileName);
  ASSERT_EQ(qrba::SettingsFile(), "");
  qrba::WriteBarrageWindowDefaults();
  const qrba::BarrageDisplaySettings s = qrba::ReadBarrageDisplaySettings();
  EXPECT_EQ(s.font_size, 12);
  EXPECT_EQ(s.font_color, "#fdfdfd");
  EXPECT_EQ(s.opacity, 100);
}

}  // namespace
