// The assistant's settings: one profile file, section "QrbaCfg". Every read and write
// goes straight to the profile functions (win::ReadProfileInt and friends) with
// SettingsFile(); nothing is cached here. In embedded mode the file is shared with the
// broadcaster program, which writes "uid" and "IsThink".
#pragma once

#include <cstdint>
#include <string>

namespace qr::qrba {

inline constexpr char kSettingsSection[] = "QrbaCfg";
inline constexpr char kSettingsFileName[] = "Untitled.ini";

// Keys of the section.
namespace key {
inline constexpr char kRoomId[] = "roomid";
inline constexpr char kUid[] = "uid";
inline constexpr char kFrontSize[] = "FrontSize";
inline constexpr char kFrontColor[] = "FrontColor";
inline constexpr char kTransBack[] = "TransBack";
inline constexpr char kIsThink[] = "IsThink";
inline constexpr char kExitTime[] = "EXitTime";
}  // namespace key

// Defaults written by their owners.
inline constexpr int kDefaultRoomId = 666;
inline constexpr int kDefaultFrontSize = 12;
inline constexpr char kDefaultFrontColor[] = "#fdfdfd";
inline constexpr int kDefaultTransBack = 100;

// Roaming data folder + "/QuorinBarrageTool" (standalone) or "/QuorinTool" (embedded).
// Empty when no data folder can be determined.
std::string ResolveDataFolder(bool standalone);
std::string ResolveDataFolder();  // for the current run mode

// Prepares folder/profiles/file_name and sets SettingsFile(). An empty folder is
// replaced by the per-user temp fallback, never the file-system root; when that cannot be
// made either, SettingsFile() stays empty, so reads give their defaults and writes do
// nothing. Missing parent folders are created; the file is created once, and if it still
// cannot be made the path is kept and initialisation ends. Ensures "roomid" is not 0.
void InitSettingsFile(const std::string& folder, const std::string& file_name);

// Full path of the settings file; empty before InitSettingsFile and when no folder is usable.
std::string SettingsFile();

// The start-up test on "EXitTime": true when it is not 0 and (now - exit_time), as
// unsigned 32-bit arithmetic, is more than 180 whole seconds. A tick count smaller than
// the stored one (the system restarted since) wraps and counts as elapsed too.
bool ExitTimeElapsed(uint32_t exit_time, uint32_t now_tick);

}  // namespace qr::qrba
