// Messages the push worker sends to its window (all sent and waited for).
#pragma once

#include <cstdint>

#include "common/win/window_messages.h"

namespace qrba {

// wParam 0, lParam: const char* UTF-8 body, valid only during the call.
inline constexpr uint32_t kMsgPushBody = win::WM_USER + 300;  // 1324
// wParam 2, lParam: const char* notice in the ANSI code page, valid only during the call.
inline constexpr uint32_t kMsgSystemNotice = win::WM_USER + 301;  // 1325
// wParam 1 starts the heartbeat timer, 0 stops it.
inline constexpr uint32_t kMsgHeartbeatTimer = win::WM_USER + 4008;  // 5032
// The connection ended or no push address came: restart the worker.
inline constexpr uint32_t kMsgRestartPush = win::WM_USER + 3005;  // 4029

// The notice shown when a connection has joined the room.
inline constexpr char16_t kJoinedNotice[] = u"成功连接直播间";

}  // namespace qrba
