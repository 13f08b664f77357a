// Internal: the process's table of registered windows.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "common/win/window_inbox.h"
#include "common/win/window_messages.h"

namespace qr::win::detail {

struct TimerSlot {
  uint32_t period_ms = 0;
  std::atomic<bool> live{true};
};

struct WindowEntry {
  HWND hwnd = 0;
  std::string class_name;
  WindowHandler handler;
  std::shared_ptr<ThreadInbox> inbox;
  std::set<uint32_t> accepted_from_other_processes;
  // Guarded by the registry lock.
  std::string title;
  bool visible = false;
  Rect rect;
  std::map<uintptr_t, std::shared_ptr<TimerSlot>> timers;
};

// What another process may learn about a window.
struct WindowFacts {
  std::string title;
  bool visible = false;
  Rect rect;
};

class WindowRegistry {
 public:
  static WindowRegistry& Instance();

  HWND Add(WindowDefinition definition);
  bool Remove(HWND hwnd);

  std::shared_ptr<WindowEntry> Find(HWND hwnd);
  HWND FindLocal(const std::optional<std::string>& class_name,
                 const std::optional<std::string>& title);
  std::optional<WindowFacts> Facts(HWND hwnd);
  size_t Count();

  // The inbox of the calling thread when it owns windows, else null.
  std::shared_ptr<ThreadInbox> CurrentThreadInbox();

  // Mutable window fields and timers are read and written under this lock.
  std::mutex& mutex() { return mutex_; }

 private:
  WindowRegistry();

  std::mutex mutex_;
  std::map<HWND, std::shared_ptr<WindowEntry>> windows_;
  struct InboxUse {
    std::shared_ptr<ThreadInbox> inbox;
    int windows = 0;
  };
  std::map<const Dispatcher*, InboxUse> inboxes_;
  uint32_t next_serial_;
};

bool IsLocalHandle(HWND hwnd);

// Calls the handler, turning an escaping exception into 0.
LRESULT CallHandler(const WindowEntry& window, uint32_t msg, WPARAM wparam, LPARAM lparam);

// Queues a message that came from another process. False when the window is gone, its
// loop ended, or it does not accept the message from outside (a send is then answered
// with 0 through `reply`). `reply` is empty for a post.
bool DeliverFromOtherProcess(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam,
                             std::function<void(LRESULT)> reply);

}  // namespace qr::win::detail
