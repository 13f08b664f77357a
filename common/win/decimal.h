// The text-to-integer conversion used for every number read from text: leading white
// space, an optional sign, digits up to the first non-digit, 0 when there are none;
// the result saturates to the signed 32-bit range.
#pragma once

#include <cstdint>
#include <string_view>

namespace qr::win {

int32_t ParseDecimal32(std::string_view text);
int32_t ParseDecimal32(std::u16string_view text);
// The same reading without the 32-bit cut (sums of counts are kept in 64 bits).
int64_t ParseDecimal64(std::string_view text);

// "<a>,<b>": two whole numbers of milliseconds, each at least `least`, nothing else (the
// form of the deadline switches in the environment). False, and both left alone, for
// anything else.
bool ParseMillisecondPair(std::string_view text, int64_t least, int64_t& a, int64_t& b);

}  // namespace qr::win
