/*
 * Implements the locked font-style copy and the context constructor; Set and Style share one
 * mutex, so a reader never sees a size and colour from different Set calls.
 */
#include "qrtvassit/chat/chat_context.h"

namespace qr::chat {

void DisplayCopies::Set(int font_size, std::u16string font_colour) {
  std::lock_guard<std::mutex> guard(lock_);
  style_.font_size = font_size;
  style_.font_colour = std::move(font_colour);
}

LineStyle DisplayCopies::Style() const {
  std::lock_guard<std::mutex> guard(lock_);
  return style_;
}

ChatContext::ChatContext(RunMode run_mode, net::RoomInfo& room_info)
    : mode(run_mode), room(room_info) {}

}  // namespace qr::chat
