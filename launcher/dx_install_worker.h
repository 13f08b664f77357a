// The worker behind the launcher window: downloads the DirectX web installer with
// progress into a folder only this user can write, runs it when its SHA-256 is the
// configured one, and reports every step to the
// window with the DirectX status message (dx_status.h). It never touches the window's
// controls; a message posted after the window is gone is lost without harm.
#pragma once

#include <string>

#include "common/win/window_messages.h"

namespace qr::launcher {

inline constexpr char kDxInstallerFile[] = "dxwebsetup.exe";

// The download target: "dxwebsetup.exe" in this user's private download folder
// (private_download_folder.h); empty when there is none.
std::string DxInstallerPath();

// The whole worker: a 1000 ms pause, the stale installer deleted, the download from the
// configured URL into a new file (status 200 and Content-Length required), then the
// installer started from the file its digest was checked through, and waited for. Installer URL and digest come from the platform settings.
void DxInstallWorker(win::HWND window);

// Starts DxInstallWorker on a thread of its own that nobody joins.
void StartDxInstallWorker(win::HWND window);

}  // namespace qr::launcher
