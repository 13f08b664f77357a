#pragma once

#include <cstdint>

namespace qr::win {

// Milliseconds since boot as an unsigned 32-bit number; wraps after about 49.7 days.
uint32_t GetTickCount32();

}  // namespace qr::win
