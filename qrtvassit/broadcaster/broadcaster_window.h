// The broadcaster program's main window, and the one way of posting it a message.
// Nothing caches the window: every use looks it up afresh, so a broadcaster program
// that restarts is found again.
//
// Threads and what blocks:
// - FindBroadcasterWindow, PostToBroadcaster: any thread. A lookup asks the other
//   processes of this user at once and costs at most a few hundred milliseconds when
//   one of them is stopped or stuck; a post never waits for the broadcaster program.
// - CheckBroadcasterReadiness: the window thread (co-streaming acceptance). It sends
//   41032 and waits for the answer, at most win::kCrossProcessSendLimitMs (5000 ms),
//   handling meanwhile what other threads send to this thread's windows; hold no lock
//   a sender to the window thread may need.
#pragma once

#include <cstdint>

#include "common/win/window_messages.h"

namespace qr::broadcaster {

inline constexpr char kBroadcasterClass[] = "OBSWindowClass";
inline constexpr char kBroadcasterTitle[] = "QuorinToolWnd";

// 0 when the broadcaster program does not run.
win::HWND FindBroadcasterWindow();

// Posts `message` (lParam 0) to the broadcaster window when it exists; nothing when
// it does not. True when the message was handed over.
bool PostToBroadcaster(uint32_t message, win::WPARAM wparam = 0);

// The answer to the readiness query (41032).
enum class Readiness { kReady, kCameraNotSetUp, kNotLive };
// 1 or 2: the camera is not set up; 3: not live; anything else ready.
Readiness ReadinessFromAnswer(win::LRESULT answer);

// Before a co-streaming invitation is accepted: asks the broadcaster program (when it
// runs) whether it is ready. Not ready: posts the matching prompt (9026, kind 2 or 3)
// to `barrage_window` and answers false. No broadcaster window: ready.
bool CheckBroadcasterReadiness(win::HWND barrage_window);

}  // namespace qr::broadcaster
