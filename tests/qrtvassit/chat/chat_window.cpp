#include "tests/qrtvassit/chat/chat_window.h"

#include <gtest/gtest.h>

#include "qrtvassit/chat/chat_history.h"
#include "qrtvassit/chat/gift_pane_model.h"
#include "qrtvassit/chat/message_codes.h"
#include "qrtvassit/chat/system_notice.h"

namespace chattest {

ChatWindow::ChatWindow(chat::RunMode mode) {
  room.set_uid(kOwnUid);
  room.set_cid(kRoom);
  context_ = std::make_shared<chat::ChatContext>(mode, room);
  context_->chat_queue = &chat_queue;
  context_->gift_queue = &gift_queue;
  context_->display.Set(12, u"#fdfdfd");
  thread_.Invoke([this] {
    win::WindowDefinition definition;
    definition.class_name = "RERozivud";
    definition.title = "barrageWindow";
    definition.dispatcher = thread_.loop();
    definition.handler = [this](uint32_t msg, win::WPARAM w, win::LPARAM l) { return Handle(msg, w, l); };
    hwnd_ = win::RegisterWindow(std::move(definition));
    context_->gift_pane.Add(chat::GiftPanePlaceholderText());
  });
  context_->window = hwnd_;
  context_->gift_pane_attached = true;
}

ChatWindow::~ChatWindow() {
  // Unregistered first: sends still waiting return at once, so the worker can stop.
  thread_.Invoke([this] { win::UnregisterWindow(hwnd_); });
  if (dispatcher_) dispatcher_->Stop();
}

chat::MessageDispatcher& ChatWindow::StartDispatcher(size_t high_water) {
  dispatcher_ = std::make_unique<chat::MessageDispatcher>(*context_, high_water);
  return *dispatcher_;
}

std::vector<std::u16string> ChatWindow::View() {
  std::lock_guard<std::mutex> guard(lock_);
  return view_;
}

std::vector<std::u16string> ChatWindow::Shown() {
  std::lock_guard<std::mutex> guard(lock_);
  return shown_;
}

std::vector<std::u16string> ChatWindow::ShownSince(size_t first) {
  std::lock_guard<std::mutex> guard(lock_);
  if (first >= shown_.size()) return {};
  return std::vector<std::u16string>(shown_.begin() + static_cast<std::ptrdiff_t>(first), shown_.end());
}

size_t ChatWindow::ShownCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return shown_.size();
}

int ChatWindow::Refills() {
  std::lock_guard<std::mutex> guard(lock_);
  return refills_;
}

void ChatWindow::SetBeforeAppend(std::function<void()> hook) {
  std::lock_guard<std::mutex> guard(lock_);
  before_append_ = std::move(hook);
}

win::LRESULT ChatWindow::Handle(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam) {
  switch (msg) {
    case chat::kMsgMessageBody:
      return dispatcher_ ? dispatcher_->OnMessageBody(lparam) : 0;
    case chat::kMsgSystemNotice:
      return chat::ShowSystemNotice(*context_, wparam, lparam);
    case chat::kMsgAppendChatLine: {
      std::function<void()> hook;
      {
        std::lock_guard<std::mutex> guard(lock_);
        hook = before_append_;
      }
      if (hook) hook();
      std::lock_guard<std::mutex> guard(lock_);
      if (wparam == 1) {
        view_ = *reinterpret_cast<const chat::ChatLineList*>(lparam);
        ++refills_;
        if (!view_.empty()) shown_.push_back(view_.back());
      } else {
        const auto& text = *reinterpret_cast<const std::u16string*>(lparam);
        EXPECT_EQ(text.substr(0, 2), u"\r\n");
        view_.push_back(text.substr(2));
        shown_.push_back(view_.back());
      }
      return 0;
    }
    case chat::kMsgRemoveGiftItem:
      context_->gift_pane.RemoveAt(*reinterpret_cast<const int*>(lparam));
      return 0;
    case chat::kMsgAddGiftItem:
      context_->gift_pane.Add(*reinterpret_cast<const std::u16string*>(lparam));
      return 0;
    default:
      return 0;
  }
}

}  // namespace chattest
