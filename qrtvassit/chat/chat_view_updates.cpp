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
      sync.Update(context.history, view);
      return 0;
    case qrba::kMsgRemoveGiftItem:
      if (const int* index = RemoveGiftItemMessage::Read(lparam)) {
        if (context.gift_pane.RemoveAt(*index)) view.RemoveGiftItem(*index);
      }
      return 0;
    case qrba::kMsgAddGiftItem:
      if (const Markup* item = AddGiftItemMessage::Read(lparam)) {
        context.gift_pane.Add(*item);
        view.AddGiftItem(*item);
      }
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace qr::chat
