#pragma once

#include <ctime>

namespace win {

// The local calendar time of now (thread-safe, unlike std::localtime).
std::tm LocalTimeNow();

}  // namespace win
