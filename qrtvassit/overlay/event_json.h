// Overlay events as JSON texts (UTF-8), the form the pages read. Every outside text is a
// JSON string; nothing is markup.
//   {"type":"chat"|"gift"|"notice"|"welcome","t":ms,"role":..,"name":..,"tags":[..],
//    "text":[{"text":..} | {"emoticon":"[微笑]","code":0}],"prefix":..,"gift":..,
//    "count":n,"total":n,"colours":{"name":..,"tags":..,"text":..}}
//   {"type":"hello","font_size":n,"font_colour":"#rrggbb"} opens every stream.
#pragma once

#include <cstdint>
#include <string>

#include "qrtvassit/chat/line_observer.h"

namespace qr::overlay {

std::string EventJson(const chat::StructuredLine& line, int64_t time_ms);
std::string HelloJson(int font_size, const std::string& font_colour);
// "gift" for gift lines, "chat" for the rest: what each page's stream carries.
bool IsGiftEvent(const chat::StructuredLine& line);

}  // namespace qr::overlay
