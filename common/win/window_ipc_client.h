// Internal: reaching the windows of other processes through their owner's socket.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/win/window_inbox.h"
#include "common/win/window_messages.h"
#include "common/win/window_registry.h"

namespace qr::win::detail {

std::optional<WindowFacts> RemoteFacts(HWND hwnd);
HWND RemoteFindWindow(const std::optional<std::string>& class_name,
                      const std::optional<std::string>& title);
// True once the message is handed to the owner process (not awaited: the owner drops
// a message its window does not accept, or one for a window that is gone).
bool RemotePost(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam);
// Waits at most kCrossProcessSendLimitMs; `serving` is the caller's inbox, whose sends
// are handled meanwhile.
LRESULT RemoteSend(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam,
                   const std::shared_ptr<ThreadInbox>& serving);

}  // namespace qr::win::detail
