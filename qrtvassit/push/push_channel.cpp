/*
 * Keeps the window's current push worker and the context that all its workers share. Each start
 * replaces the worker and first stops the previous worker's client.
 */
#include "qrtvassit/push/push_channel.h"

namespace qr::qrba {

PushChannel::PushChannel(win::HWND target, WaitForRoom wait_for_room,
                         std::function<void()> wake_waiters, HandOver hand_over)
    : context_(std::make_shared<PushWorkerContext>()) {
  context_->target = target;
  context_->deadlines = PushDeadlinesFromEnvironment();
  context_->wait_for_room = std::move(wait_for_room);
  context_->wake_waiters = std::move(wake_waiters);
  context_->hand_over = std::move(hand_over);
}

void PushChannel::StartPushWorker() {
  StopPushWorker();
  worker_ = Barrage_thread::Create(context_);
  worker_->StartOnce();
}

void PushChannel::RestartPushWorker() { StartPushWorker(); }

void PushChannel::StopPushWorker() {
  if (worker_ && worker_->IsRunning()) worker_->StopClient();
  worker_.reset();
}

void PushChannel::OnHeartbeatTick() {
  if (worker_ && worker_->client()) SendHeartbeatOnJoinedConnection();
}

bool PushChannel::IsCurrentSender(uint64_t serial) const {
  // After StopPushWorker no worker is current, so only serial 0 passes; a message from a replaced
  // worker fails the comparison.
  return serial == 0 || (worker_ && worker_->serial() == serial);
}

}  // namespace qr::qrba
