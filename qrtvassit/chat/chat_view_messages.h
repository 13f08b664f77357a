// Typed helpers for the messages that change the chat view and the gift pane.
#pragma once

#include "qrtvassit/chat/markup.h"
#include "qrtvassit/push/barrage_messages.h"

namespace qr::chat {

// 6024 (posted, lParam 0): lines were added to the history; the handler brings the view
// level with it (ChatViewSync). See AppendChatLine.
// 6025 (sent): remove the gift-pane item at the index lParam points to.
using RemoveGiftItemMessage = qrba::SentPointer<qrba::kMsgRemoveGiftItem, int>;
// 6026 (sent): add the gift-pane item lParam points to at the bottom; posted with lParam
// 0: the pane's model changed, show it again (AddGiftItem).
using AddGiftItemMessage = qrba::SentPointer<qrba::kMsgAddGiftItem, Markup>;

}  // namespace qr::chat
