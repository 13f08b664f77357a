#include "tests/qrtvassit/chat/chat_window.h"

#include <gtest/gtest.h>

#include <algorithm>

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
  ++refills_;
}

void RecordingView::AddGiftItem(const chat::Markup& item) {
  std::lock_guard<std::mutex> guard(lock_);
  gift_items_.push_back(item.text());
}

void RecordingView::RemoveGiftItem(int index) {
  std::lock_guard<std::mutex> guard(lock_);
  ASSERT_GE(index, 0);
  ASSERT_LT(static_cast<size_t>(index), gift_items_.size());
  gift_items_.erase(gift_items_.begin() + index);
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
  thread_.Invoke([this] {
    win::WindowDefinition definition;
    definition.class_name = "RERozivud";
    definition.title = "barrageWindow";
    definition.dispatcher = thread_.loop();
    definition.handler = [this](uint32_t msg, win::WPARAM w, win::LPARAM l) { return Handle(msg, w, l); };
    hwnd_ = win::RegisterWindow(std::move(definition));
    context_->gift_pane.Add(chat::GiftPanePlaceholderText());
    AddGiftItem(chat::GiftPanePlaceholderText());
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
  dispatcher_ = std::make_unique<chat::MessageDispatcher>(context_, high_water, byte_limit);
  return *dispatcher_;
}

win::LRESULT ChatWindow::Handle(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam) {
  if (msg == qrba::kMsgAppendChatLine) {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> guard(hook_lock_);
      hook = before_append_;
    }
    if (hook) hook();
  }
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
      return other ? other(msg, wparam, lparam) : 0;
    }
  }
}

}  // namespace chattest
