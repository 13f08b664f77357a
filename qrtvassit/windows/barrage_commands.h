// The barrage window's own commands and constants: menu item ids and the clickable band
// of a fixed window (the broadcaster program's window is in
// qrtvassit/broadcaster/broadcaster_window.h). The window's messages and timers are in
// qrtvassit/push/barrage_messages.h.
#pragma once

#include <cstdint>

namespace qr::qrba {

namespace menu {
inline constexpr int kReconnect = 1;
inline constexpr int kFix = 2;
inline constexpr int kSettings = 3;
inline constexpr int kExit = 4;
// The stream overlay's chat and gift page addresses to the clipboard.
inline constexpr int kCopyOverlayChat = 5;
inline constexpr int kCopyOverlayGifts = 6;
inline constexpr int kTrayReconnect = 31;
inline constexpr int kTrayToggleFix = 32;
}  // namespace menu

// The band at the top of a fixed window that still takes clicks (the lock button).
inline constexpr int kClickableBandHeight = 38;

}  // namespace qr::qrba
