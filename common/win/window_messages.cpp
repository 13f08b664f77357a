// The public window functions: local windows through the registry, windows of other
// processes through their owner's socket.
#include "common/win/window_messages.h"

#include <thread>
#include <utility>

#include "common/win/window_ipc_client.h"
#include "common/win/window_ipc_server.h"
#include "common/win/window_registry.h"

namespace qr::win {

using detail::WindowRegistry;

// Only a successful add (nonzero handle) updates the server, so the first window starts the
// socket.
HWND RegisterWindow(WindowDefinition definition) {
  const HWND hwnd = WindowRegistry::Instance().Add(std::move(definition));
  if (hwnd) detail::UpdateWindowServer();
  return hwnd;
}

// The server update follows the removal so the last window's removal stops listening.
bool UnregisterWindow(HWND hwnd) {
  if (!WindowRegistry::Instance().Remove(hwnd)) return false;
  detail::UpdateWindowServer();
  return true;
}

bool IsWindow(HWND hwnd) {
  if (hwnd == 0) return false;
  // A remote window exists when its owner answers with facts; an unreachable owner and a window it
  // lacks both read as false.
  if (!detail::IsLocalHandle(hwnd)) return detail::RemoteFacts(hwnd).has_value();
  return WindowRegistry::Instance().Find(hwnd) != nullptr;
}

bool IsWindowThread(HWND hwnd) {
  // Windows of other processes never count as belonging to the calling thread.
  if (hwnd == 0 || !detail::IsLocalHandle(hwnd)) return false;
  auto window = WindowRegistry::Instance().Find(hwnd);
  return window && window->inbox->dispatcher()->IsCurrentThread();
}

// A thread with its own inbox keeps serving sends while it waits; any other thread checks done
// every 2 ms. False means the limit passed first.
bool WaitServingSends(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (auto mine = WindowRegistry::Instance().CurrentThreadInbox()) {
    return mine->WaitServingSendsUntil(done, deadline);
  }
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

HWND FindWindow(const std::optional<std::string>& class_name,
                const std::optional<std::string>& title) {
  // Local windows win; peers are asked only when none here matches.
  if (HWND local = WindowRegistry::Instance().FindLocal(class_name, title)) return local;
  return detail::RemoteFindWindow(class_name, title);
}

bool SetWindowTitle(HWND hwnd, const std::string& title) {
  auto& registry = WindowRegistry::Instance();
  auto window = registry.Find(hwnd);
  if (!window) return false;
  // Find runs before the lock; only the field write is guarded by the registry mutex.
  std::lock_guard<std::mutex> lock(registry.mutex());
  window->title = title;
  return true;
}

bool SetWindowVisible(HWND hwnd, bool visible) {
  auto& registry = WindowRegistry::Instance();
  auto window = registry.Find(hwnd);
  if (!window) return false;
  std::lock_guard<std::mutex> lock(registry.mutex());
  window->visible = visible;
  return true;
}

bool SetWindowRect(HWND hwnd, const Rect& rect) {
  auto& registry = WindowRegistry::Instance();
  auto window = registry.Find(hwnd);
  if (!window) return false;
  std::lock_guard<std::mutex> lock(registry.mutex());
  window->rect = rect;
  return true;
}

namespace {

std::optional<detail::WindowFacts> FactsOf(HWND hwnd) {
  // A zero handle is never looked up or sent to a peer.
  if (hwnd == 0) return std::nullopt;
  if (!detail::IsLocalHandle(hwnd)) return detail::RemoteFacts(hwnd);
  return WindowRegistry::Instance().Facts(hwnd);
}

}  // namespace

std::optional<std::string> GetWindowTitle(HWND hwnd) {
  auto facts = FactsOf(hwnd);
  if (!facts) return std::nullopt;
  return facts->title;
}

// An unreachable remote window reads as hidden.
bool IsWindowVisible(HWND hwnd) {
  auto facts = FactsOf(hwnd);
  return facts && facts->visible;
}

std::optional<Rect> GetWindowRect(HWND hwnd) {
  auto facts = FactsOf(hwnd);
  if (!facts) return std::nullopt;
  return facts->rect;
}

LRESULT SendMessage(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam) {
  if (hwnd == 0) return 0;
  auto& registry = WindowRegistry::Instance();
  // The calling thread keeps serving sends to its own windows while it waits.
  auto serve = [&registry]() {
    // A thread without an inbox gets a throwaway one built from nullptr, so both paths below have
    // something to wait on.
    auto mine = registry.CurrentThreadInbox();
    return mine ? mine : std::make_shared<detail::ThreadInbox>(nullptr);
  };
  if (!detail::IsLocalHandle(hwnd)) return detail::RemoteSend(hwnd, msg, wparam, lparam, serve());

  auto window = registry.Find(hwnd);
  if (!window) return 0;
  // On the window's own thread the handler is called directly instead of queueing a message and
  // then waiting for it.
  if (window->inbox->dispatcher()->IsCurrentThread()) {
    return detail::CallHandler(*window, msg, wparam, lparam);
  }
  auto mine = serve();
  struct Answer {
    bool done = false;
    LRESULT result = 0;
  };
  auto answer = std::make_shared<Answer>();
  auto message = std::make_shared<detail::QueuedMessage>();
  message->hwnd = hwnd;
  message->msg = msg;
  message->wparam = wparam;
  message->lparam = lparam;
  // Runs on the window's thread; Notify wakes the waiting inbox, and the done check drops any
  // later reply so the first result stands.
  message->reply = [mine, answer](LRESULT result) {
    mine->Notify([&] {
      if (answer->done) return;
      answer->done = true;
      answer->result = result;
    });
  };
  window->inbox->Enqueue(std::move(message));
  mine->WaitServingSends([&] { return answer->done; });
  return answer->result;
}

namespace {

bool PostLocal(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam,
               detail::ReleaseUnlessDelivered owned) {
  auto window = WindowRegistry::Instance().Find(hwnd);
  if (!window) return false;
  auto message = std::make_shared<detail::QueuedMessage>();
  message->hwnd = hwnd;
  message->msg = msg;
  message->wparam = wparam;
  message->lparam = lparam;
  // The release travels with the queued message; if it is never delivered, destroying it runs the
  // release.
  message->owned = std::move(owned);
  return window->inbox->Enqueue(std::move(message));
}

}  // namespace

bool PostMessage(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam) {
  if (hwnd == 0) return false;
  if (!detail::IsLocalHandle(hwnd)) return detail::RemotePost(hwnd, msg, wparam, lparam);
  // A plain post owns nothing, so an empty release is passed.
  return PostLocal(hwnd, msg, wparam, lparam, {});
}

bool PostOwnedMessage(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam,
                      std::function<void()> release) {
  // Armed first: every way out below that leaves the message undelivered releases it.
  detail::ReleaseUnlessDelivered owned(std::move(release));
  // Owned messages reach local windows only; for a zero or remote handle, leaving here destroys
  // owned, which releases it.
  if (hwnd == 0 || !detail::IsLocalHandle(hwnd)) return false;
  return PostLocal(hwnd, msg, wparam, lparam, std::move(owned));
}

}  // namespace qr::win
