/*
 * Answers --help and --version by building the whole text in one string, then writing it to stdout
 * and flushing.
 */
#include "common/win/info_options.h"

#include <cstdio>
#include <string>

#include "common/win/version.h"

namespace qr::win {

std::optional<int> AnswerInfoOption(int argc, const char* const* argv, const ProgramInfo& info) {
  // Only a single argument is considered; any other command line is left to the program.
  if (argc != 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view arg = argv[1];
  std::string text;
  if (arg == "--version" || arg == "-V") {
    text.append(info.name).append(" ").append(kProgramVersion).append("\n");
  } else if (arg == "--help" || arg == "-h") {
    text.append("Usage: ").append(info.name);
    if (!info.synopsis.empty()) text.append(" ").append(info.synopsis);
    text.append("\n\n").append(info.usage);
    // A usage text that lacks a final newline gets one.
    if (!text.empty() && text.back() != '\n') text.push_back('\n');
  } else {
    return std::nullopt;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace qr::win
