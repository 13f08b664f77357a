// Handing over to the programs beside the launcher: the platform's updater, which the
// launcher waits for, then the broadcaster program, which it does not wait for.
#pragma once

#include <string>

namespace qr::launcher {

inline constexpr char kUpdaterFile[] = "updata.exe";
inline constexpr char kBroadcasterFile[] = "QuorinTool.exe";

// The launcher's own folder with a trailing '/'.
std::string LauncherFolder();

// "http://<web host>/download/update.json" from the platform settings.
std::string UpdateManifestUrl();

// Starts "updata.exe" beside the launcher with the manifest URL as its one argument and
// waits until it ends; nothing when it is missing or cannot be started.
void RunUpdater();

// RunUpdater, then starts "QuorinTool.exe" beside the launcher without waiting for it;
// nothing more when it is missing or cannot be started.
void StartUpdaterAndBroadcaster();

}  // namespace qr::launcher
