// The DirectX status message the install worker posts to the launcher window.
#pragma once

#include <cstdint>

#include "common/win/window_messages.h"

namespace qr::launcher {

inline constexpr uint32_t kDxStatusMessage = win::WM_USER + 2003;  // 3027

// Its wParam.
enum DxStatus : win::WPARAM {
  kDxDownloading = 0,  // lParam: percent 0-100
  kDxDownloaded = 1,   // the installer is being run
  kDxDownloadFailed = 2,
  kDxInstallerEnded = 3,  // ended, or could not be run: test again
};

}  // namespace qr::launcher
