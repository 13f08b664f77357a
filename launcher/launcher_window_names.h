// How the launcher window is known to the system: its host-window class and the title
// its layout gives it.
#pragma once

namespace qr::launcher {

inline constexpr char kLauncherHostClass[] = "QuorinLaucherWnd";
inline constexpr char kLauncherWindowTitle[] = "loginWindow";

}  // namespace qr::launcher
