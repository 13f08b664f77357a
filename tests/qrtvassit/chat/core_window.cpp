/*
 * Builds the barrage core and its test window on their own loop thread, and tears them down there.
 * The constructor makes the core against the recording view and registers a window whose handler
 * notes the heartbeat start and passes every message to HandleMessage. It then starts the core,
 * the gift pane and the thanks, in that order. Shutdown times one bounded core shutdown on the
 * same thread.
 */
#include "tests/qrtvassit/chat/core_window.h"

#include "qrtvassit/push/barrage_messages.h"

using namespace qr;

namespace chattest {

CoreWindow::CoreWindow(chat::BarrageCore::Options options, std::unique_ptr<RecordingView> view)
    : view_(view ? std::move(view) : std::make_unique<RecordingView>()) {
  // Invoke waits for the lambda to finish, so capturing by reference holds, and the core, the
  // window and the handler all come to exist on the loop thread.
  thread_.Invoke([&] {
    core_ = std::make_unique<chat::BarrageCore>(*view_, options);
    win::WindowDefinition definition;
    definition.class_name = "CoreTestWindow";
    definition.title = "barrageWindow";
    definition.dispatcher = thread_.loop();
    definition.handler = [this](uint32_t msg, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
      // Only a heartbeat-timer message with a nonzero wparam sets the flag; one with wparam 0
      // leaves it as it is.
      if (msg == qrba::kMsgHeartbeatTimer && w != 0) heartbeat_started_ = true;
      // Messages the core declines are answered with 0.
      if (auto answer = core_->HandleMessage(msg, w, l)) return *answer;
      return 0;
    };
    hwnd_ = win::RegisterWindow(std::move(definition));
    core_->Start(hwnd_);
    core_->AttachGiftPane();
    core_->StartThanks();
  });
}

CoreWindow::~CoreWindow() {
  // The core shuts down before its window is unregistered, and both happen on the thread that
  // created them.
  thread_.Invoke([this] {
    core_->Shutdown();
    win::UnregisterWindow(hwnd_);
    core_.reset();
  });
}

std::chrono::milliseconds CoreWindow::Shutdown(std::chrono::milliseconds bound) {
  std::chrono::milliseconds took{0};
  thread_.Invoke([&] {
    const auto start = std::chrono::steady_clock::now();
    // Only the core's Shutdown call is timed, using the steady clock, and the result is truncated
    // to whole milliseconds.
    core_->Shutdown(bound);
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  });
  return took;
}

}  // namespace chattest
