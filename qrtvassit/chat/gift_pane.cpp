/*
 * Adds one gift to the gift pane and, in embedded mode, to the broadcaster's gift queue. When the
 * pane is attached, an existing item for the sender and gift is looked up by key in the pane's
 * model. That item is removed by its index, and an item with the summed count is posted in its
 * place. The count shown decides the broadcaster text: total stays 0 when no count is shown, and
 * also when the pane is not attached.
 */
#include "qrtvassit/chat/gift_pane.h"

#include "common/win/decimal.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/chat/markup.h"
#include "qrtvassit/chat/chat_view_messages.h"

namespace qr::chat {

void AddGiftItem(ChatContext& context, std::u16string_view sender, std::u16string_view gift,
                 std::u16string_view count_text) {
  const int64_t n = win::ParseDecimal32(count_text);
  const bool beans = gift == kBeansGift;
  int64_t total = 0;

  if (context.gift_pane_attached.load()) {
    const win::HWND window = context.window.load();
    Markup item;
    if (auto found = context.gift_pane.FindGiftItem(GiftItemKey(sender, gift))) {
      RemoveGiftItemMessage::Send(window, 0, static_cast<int>(found->index));
      // A bean item read back with count 1 counts as 10. So with n=5, an item that showed no count
      // becomes x15.
      const int64_t shown = (found->count == 1 && beans) ? 10 : found->count;
      total = n + shown;
      item = GiftItemText(sender, gift, total);
    } else if (beans) {
      total = 10;  // a first bean gift always shows x10, whatever the count
      item = GiftItemText(sender, gift, total);
    } else if (n > 1) {
      total = n;
      item = GiftItemText(sender, gift, total);
    } else {
      item = GiftItemText(sender, gift);
    }
    AddGiftItemMessage::Send(window, 0, item);
  }

  if (context.embedded()) {
    std::u16string text(sender);
    text += kGiftHead;
    text += gift;
    // No "x" is written when total is 0.
    if (total != 0) {
      text += u"x";
      AppendDecimal(text, total);
    }
    context.gift_queue.Enqueue(MakeGiftRecord(text, kTagColour));
  }
}

}  // namespace qr::chat
