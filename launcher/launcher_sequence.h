// The launcher's whole run: one launcher at a time, the DirectX check (with the window
// when something is missing), then the updater and the broadcaster program.
#pragma once

#include <functional>

namespace qr::launcher {

inline constexpr char kLauncherMutexName[] = "QRLauncherMutex";

// `run_window` shows the DirectX window and returns its success value (0 or 1). The
// result is the launcher's exit code, always 0.
int RunLauncherSequence(const std::function<int()>& run_window);

}  // namespace qr::launcher
