/*
 * Checks where the platform settings come from. LoadPlatformSettings starts from built-in defaults
 * aimed at a local simulator. Keys in the [platform] section of platform.ini under the roaming
 * data folder replace those defaults, and non-empty environment variables replace both. The help
 * host falls back to the web host when neither source gives one. The fixture gives each test a
 * fresh home and unsets all six variables, so the assertions see only defaults and file values.
 */
#include "common/net/platform_settings.h"

#include <gtest/gtest.h>

#include "common/win/folders.h"
#include "support/test_env.h"

using namespace qr;

namespace {

const char* const kEnvNames[] = {"QRBA_API_HOST", "QRBA_WEB_HOST", "QRBA_SIGNING_SALT",
                                 "QRL_DX_URL",    "QRL_DX_SHA256", "QRBA_HELP_HOST"};

class PlatformSettingsTest : public ::testing::Test {
 protected:
  qrtest::ScopedHome home_;
  // One ScopedEnv per entry of kEnvNames, each unsetting that variable for the test's lifetime;
  // the array size and the six initializers must change together with kEnvNames.
  qrtest::ScopedEnv cleared_[6] = {{kEnvNames[0], nullptr}, {kEnvNames[1], nullptr},
                                   {kEnvNames[2], nullptr}, {kEnvNames[3], nullptr},
                                   {kEnvNames[4], nullptr}, {kEnvNames[5], nullptr}};
};

TEST_F(PlatformSettingsTest, DefaultsPointAtTheLocalSimulator) {
  EXPECT_EQ(net::PlatformIniPath(), home_ / ".local/share/QuorinTool/platform.ini");
  const net::PlatformSettings s = net::LoadPlatformSettings();
  EXPECT_EQ(s.api_host, "127.0.0.1:18080");
  EXPECT_EQ(s.web_host, "127.0.0.1:18080");
  EXPECT_EQ(s.help_host, "127.0.0.1:18080");
  EXPECT_EQ(s.dx_url, "http://127.0.0.1:18080/download/dxwebsetup.exe");
  EXPECT_EQ(s.dx_sha256, "");
  ASSERT_EQ(s.signing_salt.size(), 16u);
  // The default salt must be 16 visible ASCII characters, all above space and below DEL.
  for (char c : s.signing_salt) EXPECT_TRUE(c > 0x20 && c < 0x7F);
}

TEST_F(PlatformSettingsTest, EnvironmentOverridesTheFileWhichOverridesDefaults) {
  // The folder is created first because PlatformIniPath only names a file under the roaming data
  // folder, and the file is written there next.
  ASSERT_TRUE(win::CreateFolders(win::RoamingAppDataFolder() + "/QuorinTool"));
  // The ApiHost in [other] must be ignored. HelpHost is present but empty, so it counts as unset,
  // like the empty variable below.
  qrtest::WriteFileText(net::PlatformIniPath(),
                        "[other]\nApiHost=wrong\n"
                        "[platform]\n"  // section and key names ignore case
                        "APIHOST=api.example:81\nWebHost=web.example\nSigningSalt=FileSalt12345678\n"
                        "DxUrl=http://dl.example/dx.exe\nDxSha256=abc123\nHelpHost=\n");
  qrtest::ScopedEnv api("QRBA_API_HOST", "10.0.0.1:9000");
  qrtest::ScopedEnv web("QRBA_WEB_HOST", "");  // empty counts as unset
  qrtest::ScopedEnv sha("QRL_DX_SHA256", "feed");
  const net::PlatformSettings s = net::LoadPlatformSettings();
  EXPECT_EQ(s.api_host, "10.0.0.1:9000");
  EXPECT_EQ(s.web_host, "web.example");
  EXPECT_EQ(s.signing_salt, "FileSalt12345678");
  EXPECT_EQ(s.dx_url, "http://dl.example/dx.exe");
  EXPECT_EQ(s.dx_sha256, "feed");
  EXPECT_EQ(s.help_host, "web.example");  // empty: the help pages are the web host's
}

TEST_F(PlatformSettingsTest, TheHelpHostIsTheWebHostUnlessConfiguredItself) {
  const struct {
    const char* web;
    const char* help;
    const char* expected;
  } cases[] = {
      {"web.example:8080", nullptr, "web.example:8080"},
      {"web.example:8080", "help.example", "help.example"},
      {nullptr, "help.example", "help.example"},
      {nullptr, nullptr, "127.0.0.1:18080"},
  };
  for (const auto& c : cases) {
    // A null value unsets the variable, so each row runs with exactly the hosts it names; the last
    // row falls through to the default web host.
    qrtest::ScopedEnv web("QRBA_WEB_HOST", c.web), help("QRBA_HELP_HOST", c.help);
    EXPECT_EQ(net::LoadPlatformSettings().help_host, c.expected)
        << (c.web ? c.web : "-") << " / " << (c.help ? c.help : "-");
  }
}

// Without any usable data folder (no home, and a temp folder that is a file) there is no
// settings file: no path is formed at the file-system root and the defaults apply.
TEST_F(PlatformSettingsTest, NoUsableDataFolderMeansDefaultsAndNoPath) {
  // A plain file is put where TMPDIR points, so the temp fallback cannot become a folder either.
  const std::string not_a_folder = home_ / "tmp-is-a-file";
  qrtest::WriteFileText(not_a_folder, "x");
  qrtest::ScopedEnv home("HOME", nullptr), xdg("XDG_DATA_HOME", nullptr),
      tmp("TMPDIR", not_a_folder.c_str());
  ASSERT_EQ(win::RoamingAppDataFolder(), "");
  EXPECT_EQ(net::PlatformIniPath(), "");
  const net::PlatformSettings s = net::LoadPlatformSettings();
  const net::PlatformSettings d = net::DefaultPlatformSettings();
  EXPECT_EQ(s.api_host, d.api_host);
  EXPECT_EQ(s.signing_salt, d.signing_salt);
}

}  // namespace
