#include "qrtvassit/chat/chat_line.h"

#include "common/win/decimal.h"

namespace chat {

std::u16string BuildChatLine(LineKind kind, const LineStyle& style, const ChatLineParts& parts) {
  const int size = style.font_size;
  std::u16string line;
  line.reserve(400 + parts.name.size() + parts.content.size() + parts.tags.size());
  switch (kind) {
    case LineKind::SpeakLine: {
      const bool owner = win::ParseDecimal32(parts.owner_flag) == 1;
      AppendFont1(line, size, kTagColour, parts.role);
      AppendFont1(line, size, owner ? kAlertColour : kNameColour, parts.name);
      AppendFont1(line, size, kTagColour, parts.tags);
      AppendFont1(line, size, style.font_colour, parts.content);
      break;
    }
    case LineKind::GiftLine:
      line += parts.role;
      AppendFont1(line, size, kNameColour, parts.name);
      line += parts.tags;
      line += parts.content;
      break;
    case LineKind::JoinLine:
      AppendFont1(line, size, kWelcomeColour, u"欢迎");
      line += parts.role;
      AppendFont1(line, size, kNameColour, parts.name);
      line += parts.tags;
      AppendFont1(line, size, kWelcomeColour, u"进入直播间");
      break;
    case LineKind::NoticeLine:
      AppendFont1(line, size, kAlertColour, parts.name);
      AppendFont1(line, size, kAlertColour, parts.content);
      break;
    case LineKind::SuperAdminLine:
      AppendFont1(line, size, kAlertColour, parts.content);
      break;
  }
  return line;
}

std::u16string BuildNoticeLine(const LineStyle& style, std::u16string_view prefix,
                               std::u16string_view text) {
  return BuildChatLine(LineKind::NoticeLine, style, {.name = prefix, .content = text});
}

}  // namespace chat
