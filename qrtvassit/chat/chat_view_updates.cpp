/*
 * Routes the window's 6024, 6025 and 6026 messages. 6024 brings the chat view level with the
 * history and 6025 removes a gift item. 6026 adds an item, or only shows the pane again when
 * posted with lParam 0. Any other message returns nullopt, which leaves it to the caller.
 */
#include "qrtvassit/chat/chat_view_updates.h"

#include "qrtvassit/chat/barrage_core.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_history.h"
#include "qrtvassit/chat/chat_view_messages.h"

namespace qr::chat {

std::optional<win::LRESULT> HandleChatViewMessage(ChatContext& context, ChatViewSync& sync,
                                                  BarrageView& view, uint32_t msg,
                                                  win::WPARAM /*wparam*/, win::LPARAM lparam) {
  switch (msg) {
    case qrba::kMsgAppendChatLine:
      // Cleared before the history is read: a line added after this reading posts anew.
      context.view_update_posted = false;
      sync.Update(context.history, view);
      return 0;
    case qrba::kMsgRemoveGiftItem:
      if (const int* index = RemoveGiftItemMessage::Read(lparam)) {
        // The view is refreshed only when RemoveAt reports a removal, so an index it rejects
        // changes nothing.
        if (context.gift_pane.RemoveAt(*index)) view.GiftPaneChanged(context.gift_pane);
      }
      return 0;
    case qrba::kMsgAddGiftItem:
      if (const Markup* item = AddGiftItemMessage::Read(lparam)) {
        context.gift_pane.Add(*item);
      } else {
        context.gift_view_update_posted = false;  // before the view reads the model
      }
      view.GiftPaneChanged(context.gift_pane);
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace qr::chat
