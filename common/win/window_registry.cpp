/*
 * Keeps the table of windows for this process. Add builds a WindowEntry from a definition, gives
 * it a handle made of the process id and a serial, and shares one ThreadInbox among all windows of
 * the same dispatcher; a count lets Remove drop that inbox with its last window. Lookups hand out
 * a shared_ptr copied under the lock, so a caller can keep using an entry after it is removed.
 * Deliver looks the window up again when the message is handled, so a message to a removed window
 * gets 0 instead of reaching the handler.
 */
#include "common/win/window_registry.h"

#include <unistd.h>

#include <random>
#include <utility>

#include "common/win/text.h"

namespace qr::win::detail {
namespace {

bool Matches(const std::optional<std::string>& wanted, const std::string& value) {
  return !wanted || EqualsNoCase(*wanted, value);
}

}  // namespace

WindowRegistry& WindowRegistry::Instance() {
  // Never destroyed: threads may still deliver messages while the process exits.
  static WindowRegistry* registry = new WindowRegistry;
  return *registry;
}

// Serial numbers start at a random point, so a handle kept from a process that died
// is unlikely to name a window of a later process that got the same id.
WindowRegistry::WindowRegistry() : next_serial_(std::random_device{}()) {}

bool IsLocalHandle(HWND hwnd) {
  // A handle is local when its high 32 bits equal this process id. For example, pid 1234 with
  // serial 7 gives (1234 << 32) | 7.
  return hwnd != 0 && (hwnd >> 32) == static_cast<uint64_t>(getpid());
}

HWND WindowRegistry::Add(WindowDefinition definition) {
  // This check runs before the lock is taken, so a definition missing either part registers
  // nothing and returns 0.
  if (!definition.handler || !definition.dispatcher) return 0;
  auto entry = std::make_shared<WindowEntry>();
  entry->class_name = std::move(definition.class_name);
  entry->title = std::move(definition.title);
  entry->handler = std::move(definition.handler);
  entry->accepted_from_other_processes.insert(definition.accepted_from_other_processes.begin(),
                                              definition.accepted_from_other_processes.end());
  std::lock_guard<std::mutex> lock(mutex_);
  // Inboxes are keyed by the dispatcher's address, and `windows` counts the entries sharing each
  // one.
  InboxUse& use = inboxes_[definition.dispatcher.get()];
  if (!use.inbox) use.inbox = std::make_shared<ThreadInbox>(definition.dispatcher);
  ++use.windows;
  entry->inbox = use.inbox;
  HWND hwnd = 0;
  // Serials wrap at 2^32, and 0 is skipped: if next_serial_ is 0xFFFFFFFF, that value is used,
  // then the wrap to 0 is skipped and 1 comes next. The loop also passes over any handle still in
  // use.
  do {
    uint32_t serial = next_serial_++;
    if (serial == 0) serial = next_serial_++;
    hwnd = (static_cast<uint64_t>(getpid()) << 32) | serial;
  } while (windows_.count(hwnd) != 0);
  entry->hwnd = hwnd;
  windows_[hwnd] = std::move(entry);
  return hwnd;
}

bool WindowRegistry::Remove(HWND hwnd) {
  std::shared_ptr<WindowEntry> entry;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    entry = std::move(it->second);
    windows_.erase(it);
    // Clearing `live` stops a tick that is already scheduled, because TimerTick checks it before
    // it delivers or reschedules.
    for (auto& timer : entry->timers) timer.second->live = false;
    entry->timers.clear();
    auto use = inboxes_.find(entry->inbox->dispatcher().get());
    if (use != inboxes_.end() && --use->second.windows == 0) inboxes_.erase(use);
  }
  // This runs after mutex_ is released, so the work for this window's queued messages is not done
  // while the registry lock is held.
  entry->inbox->DropWindow(hwnd);
  return true;
}

std::shared_ptr<WindowEntry> WindowRegistry::Find(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(hwnd);
  // The copy keeps the entry alive even if Remove erases it from the map while the caller still
  // holds it.
  return it == windows_.end() ? nullptr : it->second;
}

HWND WindowRegistry::FindLocal(const std::optional<std::string>& class_name,
                               const std::optional<std::string>& title) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The map is ordered by handle, so when several windows match, the lowest handle wins.
  for (const auto& [hwnd, entry] : windows_) {
    if (Matches(class_name, entry->class_name) && Matches(title, entry->title)) return hwnd;
  }
  return 0;
}

std::optional<WindowFacts> WindowRegistry::Facts(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return std::nullopt;
  // These fields are copied under the lock because they are written under it.
  return WindowFacts{it->second->title, it->second->visible, it->second->rect};
}

size_t WindowRegistry::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return windows_.size();
}

std::shared_ptr<ThreadInbox> WindowRegistry::CurrentThreadInbox() {
  std::lock_guard<std::mutex> lock(mutex_);
  // This is a linear scan for the dispatcher running on this thread; a thread that owns no windows
  // gets null.
  for (const auto& [dispatcher, use] : inboxes_) {
    if (dispatcher->IsCurrentThread()) return use.inbox;
  }
  return nullptr;
}

LRESULT CallHandler(const WindowEntry& window, uint32_t msg, WPARAM wparam, LPARAM lparam) {
  try {
    return window.handler(msg, wparam, lparam);
  } catch (...) {
    return 0;
  }
}

void Deliver(QueuedMessage& message) {
  auto window = WindowRegistry::Instance().Find(message.hwnd);
  // `owned` is marked only when the window still exists; for a gone window the handler is skipped
  // and any reply gets 0.
  if (window) message.owned.Delivered();
  const LRESULT result =
      window ? CallHandler(*window, message.msg, message.wparam, message.lparam) : 0;
  if (message.reply) message.reply(result);
}

bool DeliverFromOtherProcess(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam,
                             std::function<void(LRESULT)> reply) {
  auto window = WindowRegistry::Instance().Find(hwnd);
  // For an unknown window or a message outside the accepted set, nothing is queued and a send is
  // answered with 0 at once.
  if (!window || window->accepted_from_other_processes.count(msg) == 0) {
    if (reply) reply(0);
    return false;
  }
  auto message = std::make_shared<QueuedMessage>();
  *message = QueuedMessage{hwnd, msg, wparam, lparam, std::move(reply), {}};
  return window->inbox->Enqueue(std::move(message));
}

}  // namespace qr::win::detail
