#include "qrtvassit/push/push_channel.h"

namespace qrba {

PushChannel::PushChannel(win::HWND target, std::function<void()> wait_for_room)
    : context_(std::make_shared<PushWorkerContext>()) {
  context_->target = target;
  context_->wait_for_room = std::move(wait_for_room);
}

void PushChannel::StartPushWorker() {
  worker_ = Barrage_thread::Create(context_);
  worker_->StartOnce();
}

void PushChannel::RestartPushWorker() {
  if (worker_ && worker_->IsRunning()) worker_->StopClient();
  worker_.reset();
  StartPushWorker();
}

void PushChannel::OnHeartbeatTick() {
  if (worker_ && worker_->client()) SendHeartbeatOnJoinedConnection();
}

}  // namespace qrba
