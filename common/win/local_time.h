#pragma once

#include <ctime>

namespace qr::win {

// The local calendar time of now (thread-safe, unlike std::localtime).
std::tm LocalTimeNow();

}  // namespace qr::win
