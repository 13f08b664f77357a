#include "common/win/window_ipc_client.h"

namespace win::detail {

std::optional<WindowFacts> RemoteFacts(HWND) { return std::nullopt; }

HWND RemoteFindWindow(const std::optional<std::string>&, const std::optional<std::string>&) {
  return 0;
}

bool RemotePost(HWND, uint32_t, WPARAM, LPARAM) { return false; }

LRESULT RemoteSend(HWND, uint32_t, WPARAM, LPARAM, const std::shared_ptr<ThreadInbox>&) {
  return 0;
}

}  // namespace win::detail
