#include "qrtvassit/chat/gift_pane.h"

#include "common/win/decimal.h"
#include "common/win/window_messages.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/chat/markup.h"
#include "qrtvassit/chat/message_codes.h"

namespace chat {

void AddGiftItem(ChatContext& context, std::u16string_view sender, std::u16string_view gift,
                 std::u16string_view count_text) {
  const int64_t n = win::ParseDecimal32(count_text);
  const bool beans = gift == kBeansGift;
  int64_t total = 0;

  if (context.gift_pane_attached.load()) {
    const win::HWND window = context.window.load();
    std::u16string item;
    if (auto found = context.gift_pane.FindGiftItem(GiftItemKey(sender, gift))) {
      int index = static_cast<int>(found->index);
      win::SendMessage(window, kMsgRemoveGiftItem, 0, reinterpret_cast<win::LPARAM>(&index));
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
    win::SendMessage(window, kMsgAddGiftItem, 0, reinterpret_cast<win::LPARAM>(&item));
  }

  if (context.embedded()) {
    std::u16string text(sender);
    text += kGiftHead;
    text += gift;
    if (total != 0) {
      text += u"x";
      AppendDecimal(text, total);
    }
    Enqueue(*context.gift_queue, MakeGiftRecord(text, kTagColour));
  }
}

}  // namespace chat
