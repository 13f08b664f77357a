// The barrage window's private window messages and timers: one name per number
// (WM_USER is 1024), and typed helpers for the messages whose lParam carries a pointer,
// so no handler casts an lParam by hand. The push worker, the chat core, the window and
// the broadcaster link all take their numbers from here; the chat view's own helpers
// (lines and gift-pane items) are in qrtvassit/chat/chat_view_messages.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/win/window_messages.h"

namespace qr::qrba {

// --- Messages ---------------------------------------------------------------------
// Sent by the push worker: a message body (PushBodyMessage).
inline constexpr uint32_t kMsgPushBody = win::WM_USER + 300;  // 1324
// A system notice (SystemNoticeMessage): the joined notice, the frame-loss warning.
inline constexpr uint32_t kMsgSystemNotice = win::WM_USER + 301;  // 1325
// From the broadcaster program: lParam 1 starts a push worker and shows the window,
// anything else hides it.
inline constexpr uint32_t kMsgShowWindow = 3030;
// Posted by the settings dialog: re-read the display and thanks settings.
inline constexpr uint32_t kMsgSettingsChanged = win::WM_USER + 2009;  // 3033
// The connection ended or no push address came: restart the push worker. wParam: the
// sending worker's serial (0 from elsewhere).
inline constexpr uint32_t kMsgRestartPush = win::WM_USER + 3005;  // 4029
// Tray icon callback: wParam the icon id, lParam the mouse message.
inline constexpr uint32_t kMsgTrayIcon = 4032;
// wParam 1 starts the heartbeat timer, 0 stops it.
inline constexpr uint32_t kMsgHeartbeatTimer = win::WM_USER + 4008;  // 5032
// From the broadcaster program: the thanks setting changed.
inline constexpr uint32_t kMsgThanksSettingChanged = win::WM_USER + 4009;  // 5033
// Chat view and gift pane (chat_view_messages.h).
inline constexpr uint32_t kMsgAppendChatLine = win::WM_USER + 5000;  // 6024
inline constexpr uint32_t kMsgRemoveGiftItem = win::WM_USER + 5001;  // 6025
inline constexpr uint32_t kMsgAddGiftItem = win::WM_USER + 5002;     // 6026
// Reserved: the number the PK features post to the broadcaster program; no effect here.
inline constexpr uint32_t kMsgReservedPk = win::WM_USER + 6000;  // 7024
// Co-streaming and PK (their pointer-carrying messages use SentPointer/PostedOwned).
inline constexpr uint32_t kMsgCoStreamingInvite = 9024;     // lParam: invitation, sent
inline constexpr uint32_t kMsgCoStreamingState = 9025;      // wParam state 1-9, lParam int* or 0
inline constexpr uint32_t kMsgCoStreamingPrompt = 9026;     // lParam: text, owned by the handler
inline constexpr uint32_t kMsgPkInvite = 9027;              // lParam: record, owned by the handler
inline constexpr uint32_t kMsgPkStart = 9028;
inline constexpr uint32_t kMsgPkEnd = 9029;
inline constexpr uint32_t kMsgPkCloseRequest = 9030;
inline constexpr uint32_t kMsgPkScores = 9031;
inline constexpr uint32_t kMsgPkResult = 9032;              // lParam: text, owned by the handler
inline constexpr uint32_t kMsgPkPunishCloseRequest = 9033;
inline constexpr uint32_t kMsgPkRestore = 9034;             // wParam case 1-5
inline constexpr uint32_t kMsgCoStreamingFailed = 9035;     // from the broadcaster program
inline constexpr uint32_t kMsgCoStreamingSucceeded = 9036;  // from the broadcaster program
// Posted by an avatar download once a new picture is in place in "Pict": the
// co-streaming list and an open PK invitation load their pictures again.
inline constexpr uint32_t kMsgAvatarsChanged = 9037;

// --- Messages to the broadcaster program's window (lParam 0) -------------------------
// Posted unless stated; see qrtvassit/broadcaster/broadcaster_window.h.
inline constexpr uint32_t kMsgToBroadcasterShowSettings = 4024;   // menu "弹幕设置", embedded
inline constexpr uint32_t kMsgToBroadcasterAssistantExits = 4030; // menu "退出", embedded
inline constexpr uint32_t kMsgToBroadcasterSetUpCamera = 4031;    // OK to the camera prompt
inline constexpr uint32_t kMsgToBroadcasterPk = 7024;             // wParam 9, 10, 11 (PK)
inline constexpr uint32_t kMsgToBroadcasterCoStreaming = 41031;   // wParam 1, 2
inline constexpr uint32_t kMsgToBroadcasterReadiness = 41032;     // sent; answer 1-2, 3, other
inline constexpr uint32_t kMsgToBroadcasterCoStreamingEnded = 41033;
inline constexpr uint32_t kMsgToBroadcasterRequestRefused = 41037;  // wParam 1
inline constexpr uint32_t kMsgToBroadcasterInviteWhileHidden = 41038;

// 9026's kinds (wParam) and texts: the readiness prompts.
inline constexpr win::WPARAM kPromptCameraSetUp = 2;  // OK, Cancel; OK posts 4031
inline constexpr win::WPARAM kPromptNotLive = 3;      // OK
inline constexpr char16_t kCameraSetUpPromptText[] = u"你还未完成摄像头设置，是否完成摄像头设置？";
inline constexpr char16_t kNotLivePromptText[] = u"请先开播";

// --- Timers (ids of the barrage window) ---------------------------------------------
inline constexpr uintptr_t kTimerTopmost = 1;          // 1000 ms
inline constexpr uintptr_t kTimerClickThrough = 2;     // 100 ms
inline constexpr uintptr_t kTimerLiveStatus = 3;       // 500 ms
inline constexpr uintptr_t kTimerPkCountdown = 5;      // 1000 ms
inline constexpr uintptr_t kTimerPkStartCountdown = 6; // 1000 ms
inline constexpr uintptr_t kTimerPunishCountdown = 7;  // 1000 ms
inline constexpr uintptr_t kTimerHeartbeat = 15;
inline constexpr uint32_t kHeartbeatPeriodMs = 30000;
// Embedded mode: stores the tick under "EXitTime" while the window runs, so the 180 s
// rule for pending thanks counts from the last moment the assistant was known to run,
// even when it never reached its close sequence (crash, kill).
inline constexpr uintptr_t kTimerAliveTick = 16;
inline constexpr uint32_t kAliveTickPeriodMs = 30000;

// The notice shown when a connection has joined the room.
inline constexpr char16_t kJoinedNotice[] = u"成功连接直播间";

// --- Typed helpers ------------------------------------------------------------------

// A sent message whose lParam points to a T that lives during the call.
template <uint32_t kNumber, typename T>
struct SentPointer {
  static constexpr uint32_t number = kNumber;
  static win::LRESULT Send(win::HWND window, win::WPARAM wparam, const T& value) {
    return win::SendMessage(window, kNumber, wparam, reinterpret_cast<win::LPARAM>(&value));
  }
  // nullptr when lParam is 0.
  static const T* Read(win::LPARAM lparam) { return reinterpret_cast<const T*>(lparam); }
};

// A posted message whose lParam owns a T: the handler takes it (and frees it). When
// the post fails, or the message is dropped unhandled because the window closed or its
// loop ended first, the window queue frees the object.
template <uint32_t kNumber, typename T>
struct PostedOwned {
  static constexpr uint32_t number = kNumber;
  static bool Post(win::HWND window, win::WPARAM wparam, std::unique_ptr<T> value) {
    T* const owned = value.release();
    return win::PostOwnedMessage(window, kNumber, wparam, reinterpret_cast<win::LPARAM>(owned),
                                 [owned] { delete owned; });
  }
  static std::unique_ptr<T> Take(win::LPARAM lparam) {
    return std::unique_ptr<T>(reinterpret_cast<T*>(lparam));
  }
};

// A sent message whose lParam is a NUL-terminated narrow text valid during the call.
template <uint32_t kNumber>
struct SentText {
  static constexpr uint32_t number = kNumber;
  static win::LRESULT Send(win::HWND window, win::WPARAM wparam, const std::string& text) {
    return win::SendMessage(window, kNumber, wparam, reinterpret_cast<win::LPARAM>(text.c_str()));
  }
  // nullptr when lParam is 0.
  static const char* Read(win::LPARAM lparam) { return reinterpret_cast<const char*>(lparam); }
};

// 9026: wParam the prompt kind, lParam the text, freed by the handler.
using PromptMessage = PostedOwned<kMsgCoStreamingPrompt, std::u16string>;

// 1324: wParam the sending worker's serial (0 from elsewhere), lParam the UTF-8 body.
using PushBodyMessage = SentText<kMsgPushBody>;
// 1325: wParam 2, lParam the notice in the ANSI code page.
using SystemNoticeMessage = SentText<kMsgSystemNotice>;
inline constexpr win::WPARAM kSystemNoticeText = 2;

}  // namespace qr::qrba
