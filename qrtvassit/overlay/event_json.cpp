/*
 * Writes a StructuredLine as one compact JSON object, each text converted from UTF-16 to UTF-8 and
 * written as a JSON string. It also writes the hello object that opens a stream. Optional keys are
 * written only when their value is set.
 */
#include "qrtvassit/overlay/event_json.h"

#include <json/json.h>

#include "common/win/text.h"

namespace qr::overlay {
namespace {

const char* TypeName(chat::StructuredLine::Kind kind) {
  switch (kind) {
    case chat::StructuredLine::Kind::kChat: return "chat";
    case chat::StructuredLine::Kind::kGift: return "gift";
    case chat::StructuredLine::Kind::kNotice: return "notice";
    case chat::StructuredLine::Kind::kWelcome: return "welcome";
  }
  // Reached only for a value outside the four kinds, which is then written as a notice.
  return "notice";
}

Json::Value Utf8(const std::u16string& text) { return Json::Value(win::Utf16ToUtf8(text)); }

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

}  // namespace

bool IsGiftEvent(const chat::StructuredLine& line) { return line.kind == chat::StructuredLine::Kind::kGift; }

std::string EventJson(const chat::StructuredLine& line, int64_t time_ms) {
  Json::Value event(Json::objectValue);
  event["type"] = TypeName(line.kind);
  event["t"] = Json::Int64(time_ms);
  if (!line.role.empty()) event["role"] = Utf8(line.role);
  // Every kind but a notice always has a name key, even an empty one; a notice gets one only when
  // a name is set.
  if (!line.name.empty() || line.kind != chat::StructuredLine::Kind::kNotice) event["name"] = Utf8(line.name);
  Json::Value tags(Json::arrayValue);
  for (const std::u16string& tag : line.tags) tags.append(Utf8(tag));
  event["tags"] = tags;
  Json::Value text(Json::arrayValue);
  for (const chat::TextRun& run : line.text) {
    Json::Value piece(Json::objectValue);
    // A run with a code of 0 or more is an emoticon whose text is its name; -1 marks plain text.
    if (run.emoticon >= 0) {
      piece["emoticon"] = Utf8(run.text);
      piece["code"] = run.emoticon;
    } else {
      piece["text"] = Utf8(run.text);
    }
    text.append(piece);
  }
  event["text"] = text;
  if (!line.prefix.empty()) event["prefix"] = Utf8(line.prefix);
  if (line.kind == chat::StructuredLine::Kind::kGift) {
    event["gift"] = Utf8(line.gift);
    event["count"] = Json::Int64(line.count);
    event["total"] = Json::Int64(line.total);
  }
  Json::Value colours(Json::objectValue);
  if (!line.name_colour.empty()) colours["name"] = Utf8(line.name_colour);
  if (!line.tag_colour.empty()) colours["tags"] = Utf8(line.tag_colour);
  if (!line.text_colour.empty()) colours["text"] = Utf8(line.text_colour);
  // The colours object is always present, possibly empty.
  event["colours"] = colours;
  return Compact(event);
}

std::string HelloJson(int font_size, const std::string& font_colour) {
  Json::Value hello(Json::objectValue);
  hello["type"] = "hello";
  hello["font_size"] = font_size;
  hello["font_colour"] = font_colour;
  return Compact(hello);
}

}  // namespace qr::overlay
