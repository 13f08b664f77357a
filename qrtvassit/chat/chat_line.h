// The five kinds of chat line and their composition.
#pragma once

#include <string>
#include <string_view>

#include "qrtvassit/chat/markup.h"

namespace qr::chat {

enum class LineKind { SpeakLine, GiftLine, JoinLine, NoticeLine, SuperAdminLine };

// The parts a line is made of. Plain texts are escaped and wrapped here; the parts
// that carry elements of their own are Markup. By kind:
//   SpeakLine:      role, name, tags, content plain; owner_flag "1" colours the name red
//   GiftLine:       name plain; role_markup, tags_markup, content_markup
//   JoinLine:       name plain; role_markup, tags_markup
//   NoticeLine:     name (the prefix) and content plain
//   SuperAdminLine: content plain
struct ChatLineParts {
  std::u16string_view name = {};
  std::u16string_view content = {};
  std::string_view owner_flag = {};
  std::u16string_view tags = {};
  std::u16string_view role = {};
  Markup role_markup = {};
  Markup tags_markup = {};
  Markup content_markup = {};
};

inline constexpr std::u16string_view kTagColour = u"#ff9900";
inline constexpr std::u16string_view kAlertColour = u"#b82525";
inline constexpr std::u16string_view kNameColour = u"#5abefe";
inline constexpr std::u16string_view kWelcomeColour = u"#ffffff";

Markup BuildChatLine(LineKind kind, const LineStyle& style, const ChatLineParts& parts);

// NoticeLine shortcut: prefix and text, both plain.
Markup BuildNoticeLine(const LineStyle& style, std::u16string_view prefix, std::u16string_view text);

}  // namespace qr::chat
