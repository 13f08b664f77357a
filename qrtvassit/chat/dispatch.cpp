/*
 * Turns one raw body into a handler call. BodyParser parses it, and DispatchMessageBody checks
 * that it is an object with a text "code". DispatchByCode then picks the kind's member and calls
 * its handler, or the co-streaming handler for the remaining codes. Bodies that fail to parse only
 * raise unparsable_bodies; exceptions while handling are swallowed, so the caller's loop
 * continues.
 */
#include "qrtvassit/chat/dispatch.h"

#include <exception>

#include "common/win/decimal.h"
#include "qrtvassit/chat/body_fields.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/dispatch_handlers.h"
#include "qrtvassit/chat/message_codes.h"

namespace qr::chat {

BodyParser::BodyParser() {
  Json::CharReaderBuilder builder;  // defaults: comments allowed, nesting limit 1000
  reader_.reset(builder.newCharReader());
}

BodyParser::~BodyParser() = default;

bool BodyParser::Parse(std::string_view body, Json::Value& root) {
  try {
    std::string errors;
    return reader_->parse(body.data(), body.data() + body.size(), &root, &errors);
  } catch (const std::exception&) {
    return false;  // the reader throws when nesting passes its limit
  }
}

namespace {

void DispatchByCode(ChatContext& context, int32_t code, const Json::Value& root) {
  // The static null value lets a missing member be passed by reference; handlers then receive a
  // null Json::Value.
  static const Json::Value kNone;
  auto member = [&root](std::string_view key) -> const Json::Value& {
    const Json::Value* value = FindMember(root, key);
    return value ? *value : kNone;
  };
  switch (code) {
    case kCodeSpeak: return HandleSpeak(context, member("speak"));
    case kCodeBeans: return HandleBeans(context, member("beans"));
    case kCodeGift:
    case kCodeOwnRoomGift: return HandleGift(context, code, member("gift"));
    case kCodeJoin:
    case kCodeJoinAlt1:
    case kCodeJoinAlt2:
      // Join bodies without a "join" member are skipped, while the other kinds run even on kNone.
      if (HasMember(root, "join")) HandleJoin(context, code, member("join"));
      return;
    case kCodeGuardKnight:
    case kCodeGuardPrince: return HandleGuard(context, code, member("guard"));
    case kCodeSystem: return HandleSystem(context, member("system"));
    case kCodeNoble:
    case kCodeNobleAlt: return HandleNoble(context, member("noble"));
    default: break;
  }
  // Only codes that no case matched get here; a null handler pointer drops the body silently.
  if (IsCoStreamingCode(code)) {
    if (CoStreamingHandler* handler = context.co_streaming.load()) {
      handler->HandleCoStreamingBody(context, code, root);
    }
  }
}

}  // namespace

void DispatchMessageBody(ChatContext& context, std::string_view body, BodyParser& parser) {
  Json::Value root;
  if (!parser.Parse(body, root) || !root.isObject()) {
    ++context.unparsable_bodies;
    return;
  }
  const Json::Value* code_value = FindMember(root, "code");
  // A numeric "code" is not a code: only the text form selects a kind.
  if (code_value == nullptr || !code_value->isString()) return;
  try {
    DispatchByCode(context, win::ParseDecimal32(ValueText(code_value)), root);
  } catch (const std::exception&) {
    // Out of memory while building a line: this body is lost, the caller goes on.
  }
}

void DispatchMessageBody(ChatContext& context, std::string_view body) {
  // This overload builds a new parser for each call; a thread handling many bodies can pass its
  // own.
  BodyParser parser;
  DispatchMessageBody(context, body, parser);
}

}  // namespace qr::chat
