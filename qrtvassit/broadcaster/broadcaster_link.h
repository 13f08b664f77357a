// What the co-streaming and PK features need of the broadcaster link: the broadcaster
// program's window (looked up each time), posts to it, the readiness query before an
// invitation is accepted and the accepted invitation's data in "QRLiveInfoShareData".
#pragma once

#include <cstdint>
#include <string>

#include "common/win/window_messages.h"

namespace qr::broadcaster {

// Messages posted to the broadcaster program's window (lParam 0).
namespace to_broadcaster {
inline constexpr uint32_t kPk = 7024;                  // wParam 9, 10 or 11
inline constexpr uint32_t kCoStreaming = 41031;        // wParam 1 connected, 2 accepted
inline constexpr uint32_t kReadiness = 41032;          // sent, answered 1-3 when not ready
inline constexpr uint32_t kCoStreamingEnded = 41033;
inline constexpr uint32_t kRequestRefused = 41037;     // wParam 1
inline constexpr uint32_t kInvitedWhileHidden = 41038;
}  // namespace to_broadcaster

inline constexpr win::WPARAM kPkRefused = 9;
inline constexpr win::WPARAM kPkStarted = 10;
inline constexpr win::WPARAM kPkOver = 11;

// The broadcaster program's main window, or 0.
win::HWND FindBroadcasterWindow();
// Posts `message` with `wparam` and lParam 0 when the window exists.
void PostToBroadcaster(uint32_t message, win::WPARAM wparam);
// Window thread: the readiness query (41032). Not ready (answers 1, 2 or 3): the
// matching prompt is posted to `barrage_window` (9026) and false comes back.
bool CheckReadiness(win::HWND barrage_window);
// Writes uid, cid and verify key into "QRLiveInfoShareData" when the broadcaster
// program has it; false when the block is not there.
bool WriteAcceptedInvitation(const std::string& uid, const std::string& cid, const std::string& verify_key);

}  // namespace qr::broadcaster
