// Emoticon codes in viewers' chat texts: "[f:N]" becomes the emoticon's bracketed name.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qr::chat {

// Names by emoticon code, UTF-8. Only codes 0..103 are ever converted.
extern const std::array<std::string_view, 105> EmoticonNames;

// Replaces every "[f:N]" whose N is written 0..103 without leading zeros by
// EmoticonNames[N]; everything else (104 and above, "[f:007]", "[f:]") stays.
// A linear scanner: no recursion, so a text of any length is safe.
std::string ConvertEmoticonCodes(std::string_view text);

// The same conversion as pieces: plain text (code -1) and converted emoticon names (with
// their code), in order; joined they give ConvertEmoticonCodes(text).
struct EmoticonRun {
  std::string text;
  int code = -1;
};
std::vector<EmoticonRun> SplitEmoticonCodes(std::string_view text);

}  // namespace qr::chat
