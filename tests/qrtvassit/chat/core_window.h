// A window for tests of the barrage core: on a loop thread of its own it owns a
// BarrageCore with a recording view and forwards every message to HandleMessage, the
// way the barrage window does.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "common/win/message_loop.h"
#include "qrtvassit/chat/barrage_core.h"
#include "tests/qrtvassit/chat/chat_window.h"

using namespace qr;

namespace chattest {

class CoreWindow {
 public:
  // `view` defaults to a RecordingView of the window's own.
  explicit CoreWindow(chat::BarrageCore::Options options, std::unique_ptr<RecordingView> view = {});
  // Shuts the core down (when not done yet), then unregisters the window.
  ~CoreWindow();

  RecordingView& view() { return *view_; }
  chat::BarrageCore& core() { return *core_; }
  win::HWND hwnd() const { return hwnd_; }
  // The push worker has reported its join with "start the heartbeat timer" (5032), its
  // last message to the window until a restart.
  bool heartbeat_started() const { return heartbeat_started_.load(); }

  // Runs `fn` on the window thread and waits for it.
  void OnWindowThread(const std::function<void()>& fn) { thread_.Invoke(fn); }
  // Shutdown on the window thread; how long it took.
  std::chrono::milliseconds Shutdown(std::chrono::milliseconds bound);

 private:
  std::unique_ptr<RecordingView> view_;
  std::unique_ptr<chat::BarrageCore> core_;
  win::MessageLoopThread thread_;
  win::HWND hwnd_ = 0;
  std::atomic<bool> heartbeat_started_{false};
};

}  // namespace chattest
