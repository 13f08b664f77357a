// Gift pane updates made by the dispatcher.
#pragma once

#include <cstdint>
#include <string_view>

namespace qr::chat {

struct ChatContext;

// Adds one gift to the pane, merging it into the sender's item for that gift: the old
// item goes and one with the new running count comes at the bottom, in one step of the
// pane's model; then message 6026 is posted to the window (unless one is on its way) to
// show the pane again. The caller never waits for the window thread. In embedded mode
// the update is also queued for the broadcaster program. Called with the dispatcher
// lock held (the one writer of merges). `count_text` is read as an integer; running
// sums are 64-bit.
void AddGiftItem(ChatContext& context, std::u16string_view sender, std::u16string_view gift,
                 std::u16string_view count_text);

// The running count the sender's item for `gift` shows once AddGiftItem has added this
// gift (0 when the item shows no count). Called with the dispatcher lock held, so it
// matches what AddGiftItem makes next.
int64_t RunningGiftCount(const ChatContext& context, std::u16string_view sender, std::u16string_view gift,
                         std::u16string_view count_text);

}  // namespace qr::chat
