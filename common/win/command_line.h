// Splitting a command text into arguments by the Windows rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qr::win {

// Blanks (space, tab) separate arguments; double quotes group, also inside an
// argument; inside quotes a doubled quote is a literal quote. Backslashes are literal
// except before a quote: 2n of them and a quote give n backslashes and a grouping
// quote, 2n+1 give n backslashes and a literal quote. The first argument, the program,
// takes quotes only as grouping (no backslash rule), so "C:\dir\" stays a path.
// An unterminated quote runs to the end.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

}  // namespace qr::win
