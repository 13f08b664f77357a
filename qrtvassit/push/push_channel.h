// The window's side of the push channel: starts, restarts and heartbeats the push
// worker. Used on the window's thread only.
#pragma once

#include <functional>
#include <memory>

#include "qrtvassit/push/barrage_thread.h"

namespace qrba {

class PushChannel {
 public:
  // `target` receives the worker's messages; `wait_for_room` is the dispatcher's
  // back-pressure gate (may be empty).
  explicit PushChannel(win::HWND target, std::function<void()> wait_for_room = {});

  // Creates a worker for the window, makes it the current one and starts it once.
  void StartPushWorker();
  // Stops the current worker's client when it runs, forgets it, starts a new one.
  void RestartPushWorker();
  // Heartbeat timer tick: when the current worker has a client, a heartbeat goes out on
  // the joined connection; failures are ignored.
  void OnHeartbeatTick();

  std::shared_ptr<Barrage_thread> current() const { return worker_; }
  PushWorkerContext& context() { return *context_; }

 private:
  std::shared_ptr<PushWorkerContext> context_;
  std::shared_ptr<Barrage_thread> worker_;
};

}  // namespace qrba
