// Typed helpers for the messages that change the chat view and the gift pane.
#pragma once

#include "qrtvassit/chat/markup.h"
#include "qrtvassit/push/barrage_messages.h"

namespace qr::chat {

// 6024: a line was added to the history; lParam the line (the handler brings the view
// level with the history, see ChatViewSync).
using AppendChatLineMessage = qrba::SentPointer<qrba::kMsgAppendChatLine, Markup>;
// 6025: remove the gift-pane item at the index lParam points to.
using RemoveGiftItemMessage = qrba::SentPointer<qrba::kMsgRemoveGiftItem, int>;
// 6026: add the gift-pane item lParam points to at the bottom.
using AddGiftItemMessage = qrba::SentPointer<qrba::kMsgAddGiftItem, Markup>;

}  // namespace qr::chat
