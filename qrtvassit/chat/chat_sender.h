// The streamer's own chat lines (the send box) go out through one worker, one request at
// a time, in the order they were typed; nothing waits for their verdict. The queue is
// bounded: a line typed while kMaxQueued lines still wait is refused (and counted), so a
// stuck platform cannot pile up threads or memory. The window's thread queues; the worker
// starts with the first line.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace qr::chat {

class ChatSender {
 public:
  static constexpr size_t kMaxQueued = 32;
  // Sends one UTF-8 line; runs on the worker, without any lock held.
  using SendFunction = std::function<void(const std::string&)>;

  explicit ChatSender(SendFunction send);
  // Stop(0): what has not started is dropped; a send under way finishes by itself.
  ~ChatSender();
  ChatSender(const ChatSender&) = delete;
  ChatSender& operator=(const ChatSender&) = delete;

  // False when the line is refused: the queue is full, or the sender is closing.
  bool Enqueue(std::string line);
  // Closing: nothing new is taken; the worker ends once it has sent what it holds.
  void FinishQueued();
  bool Finished() const;
  // Drops the lines not started yet and waits at most `limit` for the worker (serving
  // the messages sent to this thread's windows). True when it has ended.
  bool Stop(std::chrono::milliseconds limit);
  // Lines refused or dropped unsent.
  size_t DroppedCount() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace qr::chat
