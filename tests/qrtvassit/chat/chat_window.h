// A stand-in for the barrage window for tests of the chat core's parts: on a loop thread
// of its own it forwards 1324 and 1325 to the dispatcher, shows lines and gift items
// through the same handler the core uses, and records what the views would show.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/net/room_info.h"
#include "common/win/message_loop.h"
#include "common/win/window_messages.h"
#include "qrtvassit/chat/barrage_core.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_history.h"
#include "qrtvassit/chat/line_queue.h"
#include "qrtvassit/chat/markup.h"
#include "qrtvassit/chat/message_dispatcher.h"

using namespace qr;

namespace chattest {

inline constexpr int32_t kOwnUid = 42;
inline constexpr int32_t kRoom = 456;

// A BarrageView that records what it shows. Called on the window thread; read anywhere.
class RecordingView : public chat::BarrageView {
 public:
  void AppendChatLine(const chat::Markup& line) override;
  void DropOldestChatLines(size_t count) override;
  void ReplaceChatLines(const std::vector<chat::Markup>& lines) override;
  // Records what the gift pane's list would show: the model's items.
  void GiftPaneChanged(const chat::GiftPaneModel& pane) override;

  // What the chat view shows, one entry per line.
  std::vector<std::u16string> View();
  // Every line in the order it was first shown.
  std::vector<std::u16string> Shown();
  std::vector<std::u16string> ShownSince(size_t first);
  size_t ShownCount();
  int Refills();
  std::vector<std::u16string> GiftItems();

 private:
  std::mutex lock_;
  std::vector<std::u16string> view_;
  std::vector<std::u16string> shown_;
  std::vector<std::u16string> gift_items_;
  int refills_ = 0;
};

// Room, context with private line queues, and the window, wired as the real window
// wires them.
class ChatWindow : public RecordingView {
 public:
  explicit ChatWindow(chat::RunMode mode = chat::RunMode::kEmbedded);
  ~ChatWindow();

  chat::ChatContext& context() { return *context_; }
  std::shared_ptr<chat::ChatContext> shared_context() { return context_; }
  win::HWND hwnd() const { return hwnd_; }

  // Starts the 1324 hand-off (the window then forwards bodies to it).
  chat::MessageDispatcher& StartDispatcher(size_t high_water = chat::MessageDispatcher::kDefaultHighWater,
                                           size_t byte_limit = chat::BackPressureGate::kDefaultByteLimit);
  // Called on the window thread before each 6024 is handled (to hold the view).
  void SetBeforeAppend(std::function<void()> hook);
  // Called on the window thread for every message the stand-in does not handle itself.
  using OtherHandler = std::function<win::LRESULT(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam)>;
  void SetOtherHandler(OtherHandler handler);

  // What the views show once the window thread has taken every line and gift added so
  // far (6024 and 6026 are posted: a line added on this thread shows a moment later).
  std::vector<std::u16string> View();
  std::vector<std::u16string> Shown();
  std::vector<std::u16string> GiftItems();
  // Waits (bounded) until no 6024 or 6026 is on its way and the window thread is idle.
  void Settle();

  net::RoomInfo room;

 private:
  std::shared_ptr<chat::ChatContext> context_;

 public:
  // The context's line queues.
  chat::LineQueue& chat_queue;
  chat::LineQueue& gift_queue;

 private:
  win::LRESULT Handle(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam);

  std::unique_ptr<chat::MessageDispatcher> dispatcher_;
  chat::ChatViewSync sync_;
  std::mutex hook_lock_;
  std::function<void()> before_append_;
  OtherHandler other_;
  win::MessageLoopThread thread_;
  win::HWND hwnd_ = 0;
};

}  // namespace chattest
