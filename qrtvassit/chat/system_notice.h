// Message 1325: a system notice (connection established, frame-loss warning).
#pragma once

#include "common/win/window_messages.h"

namespace qr::chat {

struct ChatContext;

// wParam 2: lParam is a NUL-terminated text in the ANSI code page, shown as a
// "系统消息:" notice line and, in embedded mode, queued for the broadcaster program.
// Returns 1 then; any other wParam changes nothing and returns 0. Runs on the
// user-interface thread without the dispatcher lock.
win::LRESULT ShowSystemNotice(ChatContext& context, win::WPARAM wparam, win::LPARAM lparam);

}  // namespace qr::chat
