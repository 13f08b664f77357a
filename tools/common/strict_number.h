// Numbers on the simulators' command lines: the whole text is the number, in plain
// decimal (a leading '-' allowed; no '+', no spaces, no hex), within the type's range.
// Anything else is refused, so a typo never turns into a silently different setting.
#pragma once

#include <cstdint>
#include <string_view>

namespace qr::tools {

// True and `out` set when `text` is such a number; `out` is left alone otherwise.
bool ParseStrictNumber(std::string_view text, int& out);
bool ParseStrictNumber(std::string_view text, int64_t& out);
// Decimal or scientific notation ("2.5", "1e3"); also "inf" and "nan", which callers
// refuse through their own bounds.
bool ParseStrictNumber(std::string_view text, double& out);

}  // namespace qr::tools
