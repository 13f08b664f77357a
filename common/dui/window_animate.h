// Animated showing of a top-level window: it fades in over `duration_ms` and, with
// AW_CENTER, opens outward from its centre. The call returns when the animation is over
// (window messages keep flowing meanwhile) and the window is shown.
#pragma once

#include <cstdint>

class QWidget;

namespace qr::dui {

inline constexpr uint32_t AW_CENTER = 0x00000010;

void AnimateWindow(QWidget* window, int duration_ms, uint32_t flags);

}  // namespace qr::dui
