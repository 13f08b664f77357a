// Where the platform lives: hosts, signing salt, the DirectX installer and the help host.
// Read from [Platform] of <roaming data>/QuorinTool/platform.ini (one file for both
// programs and both run modes); each key can be overridden by an environment variable.
// The defaults point at platform-sim on 127.0.0.1, so a demo needs no configuration.
#pragma once

#include <string>

namespace qr::net {

struct PlatformSettings {
  std::string api_host;      // host or host:port       ApiHost      QRBA_API_HOST
  std::string web_host;      // host or host:port       WebHost      QRBA_WEB_HOST
  std::string signing_salt;  // secret: never log it   SigningSalt  QRBA_SIGNING_SALT
  std::string dx_url;        // DirectX web installer   DxUrl        QRL_DX_URL
  std::string dx_sha256;     // its SHA-256, hex        DxSha256     QRL_DX_SHA256
  std::string help_host;     // host or host:port       HelpHost     QRBA_HELP_HOST (else the web host)
};

inline constexpr char kPlatformSection[] = "Platform";
inline constexpr char kSimHttpDefaultHost[] = "127.0.0.1:18080";
inline constexpr int kSimHttpDefaultPort = 18080;
inline constexpr int kSimWsDefaultPort = 18081;

// <roaming data>/QuorinTool/platform.ini (the folder is not created); empty when no data
// folder is usable, and the defaults and environment then apply alone.
std::string PlatformIniPath();

// Environment (when set and not empty) over the file over the defaults, read on every call.
PlatformSettings LoadPlatformSettings();

// The built-in values, without file or environment.
PlatformSettings DefaultPlatformSettings();

}  // namespace qr::net
