/*
 * Splits a command text by the rules its header gives. SplitCommandLine skips leading blanks and
 * reads the program with ReadProgram, then reads each later argument with ReadArgument. Each
 * reader appends to its output and returns the index where it stopped, at the first unquoted blank
 * or the end. The loop resumes from that index.
 */
#include "common/win/command_line.h"

namespace qr::win {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program name: quotes group and vanish; nothing else is special.
size_t ReadProgram(std::string_view text, size_t i, std::string* out) {
  bool quoted = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    else if (IsBlank(c) && !quoted) break;
    else out->push_back(c);
  }
  return i;
}

size_t ReadArgument(std::string_view text, size_t i, std::string* out) {
  bool quoted = false;
  while (i < text.size()) {
    const char c = text[i];
    if (IsBlank(c) && !quoted) break;
    if (c == '\\') {
      size_t count = 0;
      while (i < text.size() && text[i] == '\\') {
        ++count;
        ++i;
      }
      if (i < text.size() && text[i] == '"') {
        // a\\\"b yields a\"b: a count of 3 appends one backslash, and the odd remainder makes the
        // quote literal.
        out->append(count / 2, '\\');
        if (count % 2 == 1) {
          out->push_back('"');
          ++i;
        }
        // An even count leaves the quote to be read as a grouping quote.
      } else {
        out->append(count, '\\');
      }
      continue;
    }
    if (c == '"') {
      // Inside quotes, "a""b" reads as a"b, and the argument stays quoted after the pair.
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        out->push_back('"');
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    out->push_back(c);
    ++i;
  }
  return i;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // Empty or all-blank text yields no arguments, not an empty program name.
  if (i == text.size()) return args;
  std::string program;
  i = ReadProgram(text, i, &program);
  args.push_back(std::move(program));
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) break;
    std::string arg;
    i = ReadArgument(text, i, &arg);
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace qr::win
