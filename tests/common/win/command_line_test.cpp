/*
 * Checks SplitCommandLine against the Windows argument rules. Backslashes are literal unless they
 * precede a quote: then 2n backslashes become n, and 2n+1 become n plus a literal quote. Quotes
 * group spaces and vanish, a doubled quote inside a quoted span adds one literal quote, and an
 * unclosed quote runs to the end. Blank input yields no arguments.
 */
#include "common/win/command_line.h"

#include <gtest/gtest.h>

using namespace qr;

namespace {

using Args = std::vector<std::string>;

struct Case {
  const char* text;
  Args args;
};

TEST(SplitCommandLine, FollowsTheWindowsQuotingRules) {
  const Case cases[] = {
      {R"("/tmp/a b/updata.exe" http://h/download/update.json)",
       {"/tmp/a b/updata.exe", "http://h/download/update.json"}},
      {R"(p "abc" d e)", {"p", "abc", "d", "e"}},
      {R"(p a\\b d"e f"g h)", {"p", R"(a\\b)", "de fg", "h"}},
      {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
      {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
      {R"(p a"b"" c d)", {"p", R"(ab" c d)"}},
      {R"(p "" x)", {"p", "", "x"}},
      {R"(p "a b)", {"p", "a b"}},
      {R"(p a\b\)", {"p", R"(a\b\)"}},
      {"  p \t a\t ", {"p", "a"}},
      // The program takes quotes as grouping only: its trailing backslash is no escape.
      {R"("C:\Program Files\x\" next)", {R"(C:\Program Files\x\)", "next"}},
      {R"(pro"gram name" arg)", {"program name", "arg"}},
      {"", {}},
      {" \t ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(win::SplitCommandLine(c.text), c.args) << c.text;
}

}  // namespace
