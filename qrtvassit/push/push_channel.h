// The window's side of the push channel: starts, restarts and heartbeats the push
// worker. Used on the window's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "qrtvassit/push/barrage_thread.h"

namespace qr::qrba {

class PushChannel {
 public:
  using WaitForRoom = std::function<bool(const std::function<bool()>& stopped)>;
  using HandOver = std::function<void(std::string_view body)>;

  // `target` receives the workers' messages; `wait_for_room` is the dispatcher's
  // back-pressure gate and `wake_waiters` wakes its waiters; `hand_over` takes each body
  // into the dispatcher's queue from the worker's thread (empty: bodies are sent to
  // `target` as 1324). Any of the three may be empty.
  explicit PushChannel(win::HWND target, WaitForRoom wait_for_room = {},
                       std::function<void()> wake_waiters = {}, HandOver hand_over = {});

  // Stops the current worker's client when it runs (never two live connections),
  // then creates a worker for the window, makes it the current one and starts it once.
  void StartPushWorker();
  // The same: stop the running worker's client, forget it, start a new one.
  void RestartPushWorker();
  // Stops the current worker's client and forgets the worker; its thread ends by
  // itself and keeps what it uses alive until then.
  void StopPushWorker();
  // Heartbeat timer tick: when the current worker has a client, a heartbeat goes out on
  // the joined connection; failures are ignored.
  void OnHeartbeatTick();

  // Whether a 1324 or 4029 with this wParam comes from the current worker (0: not
  // from a worker, always accepted). Bodies handed over directly need no such check:
  // a stopped worker hands over nothing more (see PushWorkerContext::hand_over).
  bool IsCurrentSender(uint64_t serial) const;

  std::shared_ptr<Barrage_thread> current() const { return worker_; }
  PushWorkerContext& context() { return *context_; }

 private:
  std::shared_ptr<PushWorkerContext> context_;
  std::shared_ptr<Barrage_thread> worker_;
};

}  // namespace qr::qrba
