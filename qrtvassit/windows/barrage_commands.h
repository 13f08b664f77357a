// The barrage window's own commands and constants: menu item ids, the clickable band of
// a fixed window, and the broadcaster program's main window with the two numbers the
// window posts to it. The window's messages and timers are in
// qrtvassit/push/barrage_messages.h.
#pragma once

#include <cstdint>

namespace qr::qrba {

namespace menu {
inline constexpr int kReconnect = 1;
inline constexpr int kFix = 2;
inline constexpr int kSettings = 3;
inline constexpr int kExit = 4;
inline constexpr int kTrayReconnect = 31;
inline constexpr int kTrayToggleFix = 32;
}  // namespace menu

// The band at the top of a fixed window that still takes clicks (the lock button).
inline constexpr int kClickableBandHeight = 38;

// The broadcaster program's main window.
inline constexpr char kBroadcasterClass[] = "OBSWindowClass";
inline constexpr char kBroadcasterTitle[] = "QuorinToolWnd";
// Posted to it: show its own settings; the assistant exits.
inline constexpr uint32_t kBroadcasterShowSettings = 4024;
inline constexpr uint32_t kBroadcasterAssistantExits = 4030;

}  // namespace qr::qrba
