/*
 * Test doubles for the chat view. RecordingView keeps, under one mutex, the lines the control
 * holds now, every line it has ever shown, and the gift pane items. ChatWindow runs a registered
 * window on its own message-loop thread. Each message goes first to the chat-view handler, then
 * push bodies go to an optional dispatcher, system notices to the notice handler, and anything
 * else to a test hook. Its readers call Settle first, so view updates already posted to the window
 * are reflected before they look.
 */
#include "tests/qrtvassit/chat/chat_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "qrtvassit/chat/chat_view_updates.h"
#include "qrtvassit/chat/gift_pane_model.h"
#include "qrtvassit/chat/system_notice.h"
#include "qrtvassit/push/barrage_messages.h"

using namespace qr;

namespace chattest {

void RecordingView::AppendChatLine(const chat::Markup& line) {
  std::lock_guard<std::mutex> guard(lock_);
  view_.push_back(line.text());
  shown_.push_back(line.text());
}

void RecordingView::DropOldestChatLines(size_t count) {
  std::lock_guard<std::mutex> guard(lock_);
  // A count larger than the view fails the test and returns before erasing, so the view is left
  // unchanged.
  ASSERT_LE(count, view_.size());
  view_.erase(view_.begin(), view_.begin() + static_cast<std::ptrdiff_t>(count));
}

void RecordingView::ReplaceChatLines(const std::vector<chat::Markup>& lines) {
  std::lock_guard<std::mutex> guard(lock_);
  // Lines after the one the view ended with are new to the streamer.
  auto first_new = lines.begin();
  if (!view_.empty()) {
    const auto last = std::find_if(lines.begin(), lines.end(),
                                   [&](const chat::Markup& l) { return l.text() == view_.back(); });
    if (last != lines.end()) first_new = last + 1;
  }
  for (auto it = first_new; it != lines.end(); ++it) shown_.push_back(it->text());
  view_.clear();
  for (const auto& line : lines) view_.push_back(line.text());
  // Counts full replacements, as opposed to appends.
  ++refills_;
}

void RecordingView::GiftPaneChanged(const chat::GiftPaneModel& pane) {
  // Items are built before taking lock_, so the pane is read outside the view's mutex.
  std::vector<std::u16string> items;
  for (const auto& item : pane.Items()) items.push_back(item.text());
  std::lock_guard<std::mutex> guard(lock_);
  gift_items_ = std::move(items);
}

std::vector<std::u16string> RecordingView::View() {
  std::lock_guard<std::mutex> guard(lock_);
  return view_;
}

std::vector<std::u16string> RecordingView::Shown() {
  std::lock_guard<std::mutex> guard(lock_);
  return shown_;
}

std::vector<std::u16string> RecordingView::ShownSince(size_t first) {
  std::lock_guard<std::mutex> guard(lock_);
  // A start at or past the end yields an empty list rather than an invalid range.
  if (first >= shown_.size()) return {};
  return std::vector<std::u16string>(shown_.begin() + static_cast<std::ptrdiff_t>(first), shown_.end());
}

size_t RecordingView::ShownCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return shown_.size();
}

int RecordingView::Refills() {
  std::lock_guard<std::mutex> guard(lock_);
  return refills_;
}

std::vector<std::u16string> RecordingView::GiftItems() {
  std::lock_guard<std::mutex> guard(lock_);
  return gift_items_;
}

void ChatWindow::Settle() {
  // Waits at most 10 s for both posted flags to clear, and goes on anyway on timeout.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((context_->view_update_posted || context_->gift_view_update_posted) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Clearing the flag can precede the end of the handler's view calls, so an empty task is run on
  // the window thread to wait for that handler to return.
  thread_.Invoke([] {});  // the handler that cleared the flag has finished
}

std::vector<std::u16string> ChatWindow::View() {
  Settle();
  return RecordingView::View();
}

std::vector<std::u16string> ChatWindow::Shown() {
  Settle();
  return RecordingView::Shown();
}

std::vector<std::u16string> ChatWindow::GiftItems() {
  Settle();
  return RecordingView::GiftItems();
}

void ChatWindow::SetBeforeAppend(std::function<void()> hook) {
  std::lock_guard<std::mutex> guard(hook_lock_);
  before_append_ = std::move(hook);
}

void ChatWindow::SetOtherHandler(OtherHandler handler) {
  std::lock_guard<std::mutex> guard(hook_lock_);
  other_ = std::move(handler);
}

ChatWindow::ChatWindow(chat::RunMode mode)
    : context_(std::make_shared<chat::ChatContext>(mode, room)),
      chat_queue(context_->chat_queue),
      gift_queue(context_->gift_queue) {
  room.set_uid(kOwnUid);
  room.set_cid(kRoom);
  context_->display.Set(12, u"#fdfdfd");
  // Registration and the gift pane placeholder happen on the window thread. context_->window is
  // set only after Invoke returns with the handle.
  thread_.Invoke([this] {
    win::WindowDefinition definition;
    definition.class_name = "RERozivud";
    definition.title = "barrageWindow";
    definition.dispatcher = thread_.loop();
    definition.handler = [this](uint32_t msg, win::WPARAM w, win::LPARAM l) { return Handle(msg, w, l); };
    hwnd_ = win::RegisterWindow(std::move(definition));
    context_->gift_pane.Add(chat::GiftPanePlaceholderText());
    GiftPaneChanged(context_->gift_pane);
  });
  context_->window = hwnd_;
  context_->gift_pane_attached = true;
}

ChatWindow::~ChatWindow() {
  // Unregistered first: sends still waiting return at once, so the worker can stop.
  thread_.Invoke([this] { win::UnregisterWindow(hwnd_); });
  if (dispatcher_) dispatcher_->Stop();
}

chat::MessageDispatcher& ChatWindow::StartDispatcher(size_t high_water, size_t byte_limit) {
  // Until this is called, push bodies are answered with 0 and dropped.
  dispatcher_ = std::make_unique<chat::MessageDispatcher>(context_, high_water, byte_limit);
  return *dispatcher_;
}

win::LRESULT ChatWindow::Handle(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam) {
  if (msg == qrba::kMsgAppendChatLine) {
    // The hook is copied under hook_lock_ and run without the lock, so it may replace hooks
    // itself. It runs before the append is handled.
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> guard(hook_lock_);
      hook = before_append_;
    }
    if (hook) hook();
  }
  // Chat-view messages take precedence; an empty optional means the message is not one of them.
  if (auto answer = chat::HandleChatViewMessage(*context_, sync_, *this, msg, wparam, lparam)) {
    return *answer;
  }
  switch (msg) {
    case qrba::kMsgPushBody:
      return dispatcher_ ? dispatcher_->OnMessageBody(lparam) : 0;
    case qrba::kMsgSystemNotice:
      return chat::ShowSystemNotice(*context_, wparam, lparam);
    default: {
      OtherHandler other;
      {
        std::lock_guard<std::mutex> guard(hook_lock_);
        other = other_;
      }
      // Messages nobody handles return 0.
      return other ? other(msg, wparam, lparam) : 0;
    }
  }
}

}  // namespace chattest
