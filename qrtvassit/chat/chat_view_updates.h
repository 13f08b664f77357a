// The window's side of the chat view and gift pane messages (6024, 6025, 6026): keeps
// the gift pane's model and the view in step. Window thread only.
#pragma once

#include <optional>

#include "common/win/window_messages.h"

namespace qr::chat {

struct ChatContext;
class BarrageView;
class ChatViewSync;

// The answer for 6024, 6025 and 6026; std::nullopt for any other message.
std::optional<win::LRESULT> HandleChatViewMessage(ChatContext& context, ChatViewSync& sync,
                                                  BarrageView& view, uint32_t msg,
                                                  win::WPARAM wparam, win::LPARAM lparam);

}  // namespace qr::chat
