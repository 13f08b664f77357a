// The dispatcher's lines as parts for the line observer (line_observer.h). Each builder
// takes what the dispatcher already has before it builds markup; NotifyLineObserver
// builds nothing when no observer is set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/line_observer.h"
#include "qrtvassit/chat/sender_tags.h"

namespace qr::chat {

// Hands the line made by `make` to the context's observer, if any.
template <typename Make>
void NotifyLineObserver(ChatContext& context, Make&& make) {
  LineObserver* observer = context.line_observer.get();
  if (observer != nullptr && observer->Wanted()) observer->OnLine(make());
}

// guard, noble, fans (with has-fans only), level, badge: the non-empty ones.
std::vector<std::u16string> UsualTagList(const SenderTags& tags);
// The beans order: with has-fans as UsualTagList, without it noble before guard.
std::vector<std::u16string> BeansTagList(const SenderTags& tags);

// A viewer's chat text (UTF-8 as received) as runs of text and emoticon names, cut
// like the window's copy.
std::vector<TextRun> ChatTextRuns(std::string_view utf8);

StructuredLine ChatStructured(const SenderTags& tags, std::string_view raw_text, const LineStyle& style);
// All red, with "[超管]" as the role, like the window's line.
StructuredLine SuperAdminStructured(const SenderTags& tags, std::string_view raw_text);
StructuredLine GiftStructured(const SenderTags& tags, std::vector<std::u16string> tag_list,
                              std::u16string_view gift, int64_t count, int64_t total);
StructuredLine WelcomeStructured(const SenderTags& tags);
StructuredLine NoticeStructured(std::u16string_view prefix, std::u16string_view text);

}  // namespace qr::chat
