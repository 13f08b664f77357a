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

}  // namespace qr::win
