/*
 * Turns sender tags and message text into StructuredLine values for the line observer, one builder
 * per line kind. WithSender copies role, name and tags and sets the default name and tag colours,
 * which each builder then adjusts. The tag lists choose which tags appear and in what order.
 */
#include "qrtvassit/chat/structured_lines.h"

#include "common/win/text.h"
#include "qrtvassit/chat/body_fields.h"
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/chat/emoticons.h"

namespace qr::chat {
namespace {

void AddIfSet(std::vector<std::u16string>& list, const std::u16string& tag) {
  if (!tag.empty()) list.push_back(tag);
}

StructuredLine WithSender(StructuredLine::Kind kind, const SenderTags& tags,
                          std::vector<std::u16string> tag_list) {
  StructuredLine line;
  line.kind = kind;
  line.role = tags.role;
  line.name = tags.name;
  line.tags = std::move(tag_list);
  line.name_colour = kNameColour;
  line.tag_colour = kTagColour;
  return line;
}

}  // namespace

std::vector<std::u16string> UsualTagList(const SenderTags& tags) {
  std::vector<std::u16string> list;
  AddIfSet(list, tags.guard);
  AddIfSet(list, tags.noble);
  // The fans tag joins only when its level is above 0; SuperAdminStructured instead adds it
  // whenever it is set.
  if (tags.has_fans) AddIfSet(list, tags.fans);
  AddIfSet(list, tags.level);
  AddIfSet(list, tags.badge);
  return list;
}

std::vector<std::u16string> BeansTagList(const SenderTags& tags) {
  // Without fans the order differs from UsualTagList: noble comes before guard, and the fans tag
  // is left out.
  if (tags.has_fans) return UsualTagList(tags);
  std::vector<std::u16string> list;
  AddIfSet(list, tags.noble);
  AddIfSet(list, tags.guard);
  AddIfSet(list, tags.level);
  AddIfSet(list, tags.badge);
  return list;
}

std::vector<TextRun> ChatTextRuns(std::string_view utf8) {
  std::vector<TextRun> runs;
  size_t left = kFieldUnits;  // the window keeps this many units of the converted text
  for (EmoticonRun& piece : SplitEmoticonCodes(utf8)) {
    // One budget covers all runs, emoticon names included: with 10 units left and a piece
    // converting to 14, that piece is cut to at most 10 and later pieces get only what remains.
    if (left == 0) break;
    std::u16string wide = win::Utf8ToUtf16(piece.text);
    if (wide.size() > left) wide = win::CutUtf16(wide, left);
    // The converted size, cut or not, is what is charged against the budget.
    left -= wide.size();
    runs.push_back({std::move(wide), piece.code});
  }
  return runs;
}

StructuredLine ChatStructured(const SenderTags& tags, std::string_view raw_text, const LineStyle& style) {
  StructuredLine line = WithSender(StructuredLine::Kind::kChat, tags, UsualTagList(tags));
  // A room owner's name is drawn in the alert colour instead of the default set by WithSender.
  if (tags.role == kRoleOwner) line.name_colour = kAlertColour;
  line.text = ChatTextRuns(raw_text);
  line.text_colour = style.font_colour;
  return line;
}

StructuredLine SuperAdminStructured(const SenderTags& tags, std::string_view raw_text) {
  std::vector<std::u16string> list;
  AddIfSet(list, tags.guard);
  AddIfSet(list, tags.fans);
  AddIfSet(list, tags.level);
  AddIfSet(list, tags.badge);
  StructuredLine line = WithSender(StructuredLine::Kind::kChat, tags, std::move(list));
  // The role is forced whatever tags.role holds, and no noble tag is listed.
  line.role = kRoleSuperAdmin;
  line.name_colour = line.tag_colour = line.text_colour = kAlertColour;
  line.text = ChatTextRuns(raw_text);
  return line;
}

StructuredLine GiftStructured(const SenderTags& tags, std::vector<std::u16string> tag_list,
                              std::u16string_view gift, int64_t count, int64_t total) {
  StructuredLine line = WithSender(StructuredLine::Kind::kGift, tags, std::move(tag_list));
  line.gift = gift;
  line.count = count;
  line.total = total;
  line.text_colour = kTagColour;
  return line;
}

StructuredLine WelcomeStructured(const SenderTags& tags) {
  StructuredLine line = WithSender(StructuredLine::Kind::kWelcome, tags, UsualTagList(tags));
  line.text_colour = kWelcomeColour;
  return line;
}

StructuredLine NoticeStructured(std::u16string_view prefix, std::u16string_view text) {
  StructuredLine line;
  line.kind = StructuredLine::Kind::kNotice;
  line.prefix = prefix;
  // A notice carries its text as a single plain run; -1 marks a run as text, since the event
  // writer treats only codes of 0 or more as emoticons.
  line.text.push_back({std::u16string(text), -1});
  line.text_colour = kAlertColour;
  return line;
}

}  // namespace qr::chat
