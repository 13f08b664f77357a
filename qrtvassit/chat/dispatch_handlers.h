// The per-code procedures of the dispatcher; `member` is the kind's member object.
#pragma once

#include <json/value.h>

#include <cstdint>

namespace qr::chat {

struct ChatContext;

void HandleSpeak(ChatContext& context, const Json::Value& member);
void HandleBeans(ChatContext& context, const Json::Value& member);
void HandleGift(ChatContext& context, int32_t code, const Json::Value& member);
void HandleJoin(ChatContext& context, int32_t code, const Json::Value& member);
void HandleGuard(ChatContext& context, int32_t code, const Json::Value& member);
void HandleSystem(ChatContext& context, const Json::Value& member);
void HandleNoble(ChatContext& context, const Json::Value& member);

}  // namespace qr::chat
