// Folders of the user and of the running program. Paths are UTF-8, without a
// trailing slash.
#pragma once

#include <string>

namespace qr::win {

// $XDG_DATA_HOME, else $HOME/.local/share, created when missing. When neither is
// usable, a per-user folder under the temp folder serves for the run. Empty only when
// even that cannot be made; never the file-system root.
std::string RoamingAppDataFolder();

// $TMPDIR when set and absolute, else /tmp.
std::string TempFolder();

// A per-user folder under the temp folder (created 0700), the fallback for data.
std::string TempFallbackFolder();

// Full path of the running executable and its folder (from /proc/self/exe).
std::string ExecutablePath();
std::string ExecutableFolder();

// Creates one folder level; true when it exists afterwards.
bool CreateFolder(const std::string& path);
// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateFolders(const std::string& path);
bool FolderExists(const std::string& path);
// An existing folder this user may create files in.
bool IsWritableFolder(const std::string& path);
bool PathExists(const std::string& path);

}  // namespace qr::win
