// Window messages and menu commands of the barrage window, and the messages it posts to
// the broadcaster program (WM_USER is 1024).
#pragma once

#include <cstdint>

namespace qr::qrba {

namespace msg {
// From the broadcaster program: lParam 1 shows the window and starts a push worker,
// anything else hides it.
inline constexpr uint32_t kShowOrHide = 3030;
inline constexpr uint32_t kSystemNotice = 1325;         // push worker (core)
inline constexpr uint32_t kMessageBody = 1324;          // push worker (core)
inline constexpr uint32_t kPushClosed = 4029;           // push worker (core)
inline constexpr uint32_t kHeartbeatSwitch = 5032;      // push worker (core)
inline constexpr uint32_t kSettingsChanged = 3033;      // settings dialog, broadcaster
inline constexpr uint32_t kTrayCallback = 4032;         // the tray icon
inline constexpr uint32_t kThanksSettingChanged = 5033; // broadcaster (core)
inline constexpr uint32_t kAppendChatLine = 6024;       // core
inline constexpr uint32_t kRemoveGiftItem = 6025;       // core
inline constexpr uint32_t kAddGiftItem = 6026;          // core
inline constexpr uint32_t kReserved7024 = 7024;         // broadcaster; no effect
// Co-streaming and PK (9024-9036): their handlers arrive with the broadcaster link.
inline constexpr uint32_t kCoStreamingFirst = 9024;
inline constexpr uint32_t kCoStreamingState = 9025;
inline constexpr uint32_t kCoStreamingFailed = 9035;    // broadcaster
inline constexpr uint32_t kCoStreamingSucceeded = 9036; // broadcaster
inline constexpr uint32_t kCoStreamingLast = 9036;

// Posted to the broadcaster program's window.
inline constexpr uint32_t kBroadcasterShowSettings = 4024;
inline constexpr uint32_t kBroadcasterAssistantExits = 4030;
}  // namespace msg

namespace timer {
inline constexpr uintptr_t kKeepTopmost = 1;      // 1000 ms
inline constexpr uintptr_t kClickThrough = 2;     // 100 ms
inline constexpr uintptr_t kLiveStatus = 3;       // 500 ms
inline constexpr uintptr_t kHeartbeat = 15;       // 30000 ms, core
}  // namespace timer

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

// The broadcaster program's main window.
inline constexpr char kBroadcasterClass[] = "OBSWindowClass";
inline constexpr char kBroadcasterTitle[] = "QuorinToolWnd";

}  // namespace qr::qrba
