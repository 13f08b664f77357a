// The windows' own rules that need no window: the login's answer reading and the
// opacity formulas with the read clamp.
#include <gtest/gtest.h>

#include "common/win/profile.h"
#include "qrtvassit/shell/settings_store.h"
#include "qrtvassit/windows/display_settings.h"
#include "qrtvassit/windows/room_lookup.h"
#include "support/test_env.h"

namespace {

TEST(RoomLookupTest, AnswersGiveTheCidOnlyForStatusOne) {
  const struct {
    const char* name;
    const char* body;
    std::optional<int32_t> cid;
  } cases[] = {
      {"text status and data", R"({"status":"1","data":"123"})", 123},
      {"number status and data", R"({"status":1,"data":456})", 456},
      {"leading digits of data", R"({"status":"1","data":"77abc"})", 77},
      {"data without digits", R"({"status":"1","data":"abc"})", 0},
      {"data null", R"({"status":"1","data":null})", 0},
      {"signed data is no room", R"({"status":"1","data":"-5"})", 0},
      {"status 0", R"({"status":"0","data":"123"})", std::nullopt},
      {"status 1.5", R"({"status":"1.5","data":"123"})", std::nullopt},
      {"status array", R"({"status":["1"],"data":"123"})", std::nullopt},
      {"data object", R"({"status":"1","data":{"cid":"123"}})", std::nullopt},
      {"not JSON", "<html>busy</html>", std::nullopt},
      {"empty", "", std::nullopt},
      {"array root", R"([1,2])", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(qrba::ParseRoomLookupAnswer(c.body), c.cid) << c.name;
}

TEST(RoomLookupTest, UrlCarriesTheTypedTextEncoded) {
  EXPECT_EQ(qrba::RoomLookupUrl("127.0.0.1:18080", "666666"),
            u"http://127.0.0.1:18080/channels/getCidbyRoomNumber?room_number=666666");
  EXPECT_EQ(qrba::RoomLookupUrl("h", ""), u"http://h/channels/getCidbyRoomNumber?room_number=");
  EXPECT_EQ(qrba::RoomLookupUrl("h", "1&x=2"), u"http://h/channels/getCidbyRoomNumber?room_number=1%26x%3D2");
}

TEST(DisplaySettingsTest, OpacityIsReadAsAPercentAndGivesTheStartAndChangeAlphas) {
  qrtest::ScopedHome home;
  qrba::InitSettingsFile(home / "data", qrba::kSettingsFileName);
  const struct {
    const char* stored;  // nullptr: key missing
    int percent;
    int start_alpha;
    int changed_alpha;
  } cases[] = {
      {"100", 100, 223, 213}, {"0", 0, 70, 60},     {"30", 30, 115, 105},
      {"50", 50, 146, 136},   {"150", 100, 223, 213}, {"-20", 0, 70, 60},
  };
  for (const auto& c : cases) {
    win::WriteProfileString(qrba::SettingsFile(), qrba::kSettingsSection, qrba::key::kTransBack, c.stored);
    const int percent = qrba::ReadDisplaySettings().opacity;
    EXPECT_EQ(percent, c.percent) << c.stored;
    EXPECT_EQ(qrba::StartupAlpha(percent), c.start_alpha) << c.stored;
    EXPECT_EQ(qrba::ChangedAlpha(percent), c.changed_alpha) << c.stored;
  }
}

TEST(DisplaySettingsTest, FirstStartWritesTheDefaultsAndKeepsStoredValues) {
  qrtest::ScopedHome home;
  qrba::InitSettingsFile(home / "data", qrba::kSettingsFileName);
  const std::string file = qrba::SettingsFile();
  const auto value = [&](const char* key) {
    return win::ReadProfileString(file, qrba::kSettingsSection, key, "<missing>");
  };
  win::WriteProfileString(file, qrba::kSettingsSection, qrba::key::kFrontSize, "0");
  qrba::WriteMissingDisplayDefaults();
  EXPECT_EQ(value(qrba::key::kFrontSize), "12");
  EXPECT_EQ(value(qrba::key::kTransBack), "100");
  EXPECT_EQ(value(qrba::key::kFrontColor), "#fdfdfd");

  win::WriteProfileString(file, qrba::kSettingsSection, qrba::key::kFrontSize, "20");
  win::WriteProfileString(file, qrba::kSettingsSection, qrba::key::kTransBack, "0");
  win::WriteProfileString(file, qrba::kSettingsSection, qrba::key::kFrontColor, "#00ff00");
  qrba::WriteMissingDisplayDefaults();
  EXPECT_EQ(value(qrba::key::kFrontSize), "20");
  EXPECT_EQ(value(qrba::key::kTransBack), "0");
  EXPECT_EQ(value(qrba::key::kFrontColor), "#00ff00");
}

}  // namespace
