// Reading a markup line back as plain text, the way the chat view parses it:
// the line wrapped in <msg>...</msg> as XML.
#pragma once

#include <string>
#include <string_view>

namespace qr::chat {

// The first text of each element in document order (<msg> included), concatenated.
// White-space-only texts are dropped by the parser, entities decoded. "" when the
// line does not parse.
std::u16string MarkupPlainText(std::u16string_view line);

}  // namespace qr::chat
