#include "qrtvassit/chat/gift_pane.h"

#include <optional>

#include "common/win/decimal.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/chat/markup.h"
#include "qrtvassit/chat/chat_view_messages.h"

namespace qr::chat {

namespace {

struct PaneCount {
  std::optional<GiftPaneModel::Match> found;  // the sender's item for the gift, if shown
  int64_t total = 0;                          // what the new item shows; 0: no count
};

PaneCount CountAfterAdding(const ChatContext& context, std::u16string_view sender, std::u16string_view gift,
                           std::u16string_view count_text) {
  const int64_t n = win::ParseDecimal32(count_text);
  const bool beans = gift == kBeansGift;
  PaneCount result;
  result.found = context.gift_pane.FindGiftItem(GiftItemKey(sender, gift));
  if (result.found) {
    const int64_t shown = (result.found->count == 1 && beans) ? 10 : result.found->count;
    result.total = n + shown;
  } else if (beans) {
    result.total = 10;  // a first bean gift always shows x10, whatever the count
  } else if (n > 1) {
    result.total = n;
  }
  return result;
}

}  // namespace

int64_t RunningGiftCount(const ChatContext& context, std::u16string_view sender, std::u16string_view gift,
                         std::u16string_view count_text) {
  return CountAfterAdding(context, sender, gift, count_text).total;
}

void AddGiftItem(ChatContext& context, std::u16string_view sender, std::u16string_view gift,
                 std::u16string_view count_text) {
  int64_t total = 0;

  if (context.gift_pane_attached.load()) {
    const PaneCount pane = CountAfterAdding(context, sender, gift, count_text);
    total = pane.total;
    context.gift_pane.Replace(pane.found ? std::optional<size_t>(pane.found->index) : std::nullopt,
                              total != 0 ? GiftItemText(sender, gift, total) : GiftItemText(sender, gift));
    if (!context.gift_view_update_posted.exchange(true) &&
        !win::PostMessage(context.window.load(), qrba::kMsgAddGiftItem, 0, 0)) {
      context.gift_view_update_posted = false;  // no window (yet): the next gift tries again
    }
  }

  if (context.embedded()) {
    std::u16string text(sender);
    text += kGiftHead;
    text += gift;
    if (total != 0) {
      text += u"x";
      AppendDecimal(text, total);
    }
    context.gift_queue.Enqueue(MakeGiftRecord(text, kTagColour));
  }
}

}  // namespace qr::chat
