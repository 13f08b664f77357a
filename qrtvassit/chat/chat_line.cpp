/*
 * Composes one chat line's Markup by kind. Each plain part is wrapped in Font1 with the style's
 * size and a fixed or style colour, and Markup parts are appended as they are. BuildNoticeLine is
 * the NoticeLine case with the prefix in the name slot.
 */
#include "qrtvassit/chat/chat_line.h"

#include "common/win/decimal.h"

namespace qr::chat {

Markup BuildChatLine(LineKind kind, const LineStyle& style, const ChatLineParts& parts) {
  const int size = style.font_size;
  Markup line;
  switch (kind) {
    case LineKind::SpeakLine: {
      // The name takes kAlertColour only when owner_flag parses to exactly 1; any other value
      // leaves it in kNameColour.
      const bool owner = win::ParseDecimal32(parts.owner_flag) == 1;
      line += Font1(size, kTagColour, parts.role);
      line += Font1(size, owner ? kAlertColour : kNameColour, parts.name);
      line += Font1(size, kTagColour, parts.tags);
      // Only speech content takes the user's chosen colour; every other kind uses fixed colours.
      line += Font1(size, style.font_colour, parts.content);
      break;
    }
    case LineKind::GiftLine:
      line += parts.role_markup;
      line += Font1(size, kNameColour, parts.name);
      line += parts.tags_markup;
      line += parts.content_markup;
      break;
    case LineKind::JoinLine:
      line += Font1(size, kWelcomeColour, u"欢迎");
      line += parts.role_markup;
      line += Font1(size, kNameColour, parts.name);
      line += parts.tags_markup;
      line += Font1(size, kWelcomeColour, u"进入直播间");
      break;
    case LineKind::NoticeLine:
      line += Font1(size, kAlertColour, parts.name);
      line += Font1(size, kAlertColour, parts.content);
      break;
    case LineKind::SuperAdminLine:
      line += Font1(size, kAlertColour, parts.content);
      break;
  }
  return line;
}

Markup BuildNoticeLine(const LineStyle& style, std::u16string_view prefix, std::u16string_view text) {
  return BuildChatLine(LineKind::NoticeLine, style, {.name = prefix, .content = text});
}

}  // namespace qr::chat
