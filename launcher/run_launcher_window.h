// The DirectX window's whole life: the toolkit from its modules, the UI package from the
// launcher's own resources, the window shown until it closes.
#pragma once

namespace qr::launcher {

// The window's success value: 1 when the DirectX installation was verified, 0 when the
// window was closed before, or when the toolkit's render or image-decoder module (or the
// UI package) cannot be had, in which case no window is shown at all. Creates the
// QApplication from `argc`/`argv` unless one exists.
int RunLauncherWindow(int& argc, char** argv);

}  // namespace qr::launcher
