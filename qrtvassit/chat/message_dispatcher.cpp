#include "qrtvassit/chat/message_dispatcher.h"

#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/dispatch.h"

namespace chat {

MessageDispatcher::MessageDispatcher(ChatContext& context, size_t high_water)
    : context_(context), gate_(high_water), worker_([this] { Run(); }) {}

MessageDispatcher::~MessageDispatcher() { Stop(); }

win::LRESULT MessageDispatcher::OnMessageBody(win::LPARAM lparam) {
  const char* body = reinterpret_cast<const char*>(lparam);
  if (body != nullptr) Enqueue(body);
  return 0;
}

void MessageDispatcher::Enqueue(std::string body) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) return;
    bodies_.push_back(std::move(body));
    // Published under the queue lock: otherwise a pop reported in between could be
    // overwritten by this older, higher level and leave the gate shut on a short queue.
    gate_.SetLevel(bodies_.size());
  }
  arrived_.notify_one();
}

size_t MessageDispatcher::Pending() const {
  std::lock_guard<std::mutex> guard(lock_);
  return bodies_.size();
}

void MessageDispatcher::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    bodies_.clear();
  }
  arrived_.notify_all();
  gate_.Close();
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void MessageDispatcher::Run() {
  BodyParser parser;
  for (;;) {
    std::string body;
    {
      std::unique_lock<std::mutex> guard(lock_);
      arrived_.wait(guard, [this] { return stopping_ || !bodies_.empty(); });
      if (stopping_) return;
      body = std::move(bodies_.front());
      bodies_.pop_front();
      gate_.SetLevel(bodies_.size());
    }
    DispatchMessageBody(context_, body, parser);
  }
}

}  // namespace chat
