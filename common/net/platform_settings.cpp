#include "common/net/platform_settings.h"

#include <cstdlib>

#include "common/win/folders.h"
#include "common/win/profile.h"

namespace qr::net {
namespace {

void Resolve(std::string& value, const std::string& ini, const char* key, const char* env) {
  if (const char* from_env = std::getenv(env); from_env && *from_env) {
    value = from_env;
    return;
  }
  if (std::optional<std::string> from_file = win::FindProfileValue(ini, kPlatformSection, key);
      from_file && !from_file->empty()) {
    value = *from_file;
  }
}

}  // namespace

std::string PlatformIniPath() {
  // No usable data folder: no file, never one at the file-system root.
  const std::string roaming = win::RoamingAppDataFolder();
  return roaming.empty() ? std::string() : roaming + "/QuorinTool/platform.ini";
}

PlatformSettings DefaultPlatformSettings() {
  PlatformSettings s;
  s.api_host = kSimHttpDefaultHost;
  s.web_host = kSimHttpDefaultHost;
  // Sixteen printable characters, the form the platform's salt has; the local simulator
  // reads the same setting.
  s.signing_salt = "QrSimSalt-7f3a9c";
  s.dx_url = std::string("http://") + kSimHttpDefaultHost + "/download/dxwebsetup.exe";
  // No installer is trusted until its checksum is configured.
  s.dx_sha256 = "";
  s.help_host = kSimHttpDefaultHost;
  return s;
}

PlatformSettings LoadPlatformSettings() {
  PlatformSettings s = DefaultPlatformSettings();
  const std::string ini = PlatformIniPath();
  Resolve(s.api_host, ini, "ApiHost", "QRBA_API_HOST");
  Resolve(s.web_host, ini, "WebHost", "QRBA_WEB_HOST");
  Resolve(s.signing_salt, ini, "SigningSalt", "QRBA_SIGNING_SALT");
  Resolve(s.dx_url, ini, "DxUrl", "QRL_DX_URL");
  Resolve(s.dx_sha256, ini, "DxSha256", "QRL_DX_SHA256");
  // The help pages live on the web host unless a help host of their own is configured.
  s.help_host.clear();
  Resolve(s.help_host, ini, "HelpHost", "QRBA_HELP_HOST");
  if (s.help_host.empty()) s.help_host = s.web_host;
  return s;
}

}  // namespace qr::net
