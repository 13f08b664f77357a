// --help and --version, answered on standard output before any window or display is
// needed, so a packager or a terminal user can ask a program what it is.
#pragma once

#include <optional>
#include <string_view>

namespace qr::win {

struct ProgramInfo {
  std::string_view name;    // the command's name
  std::string_view usage;   // the text --help prints after the usage line
  std::string_view synopsis;  // what follows the name on the usage line
};

// When the only argument is --help or --version (or -h, -V), prints the answer and
// returns the exit code 0; otherwise nullopt and the program goes on. Other arguments
// are the program's own and are never looked at here.
std::optional<int> AnswerInfoOption(int argc, const char* const* argv, const ProgramInfo& info);

}  // namespace qr::win
