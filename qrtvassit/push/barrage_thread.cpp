#include "qrtvassit/push/barrage_thread.h"

#include <thread>

#include "common/net/platform_api.h"
#include "common/win/profile.h"
#include "common/win/text.h"
#include "qrtvassit/push/packet_codec.h"
#include "qrtvassit/push/push_messages.h"
#include "qrtvassit/shell/run_mode.h"
#include "qrtvassit/shell/settings_store.h"

namespace qrba {
namespace {

// Without a push address the worker asks again about once a second.
constexpr std::chrono::milliseconds kNoAddressPause{1000};

struct HeartbeatConnection {
  std::mutex mutex;
  std::weak_ptr<PushClient> client;
};

HeartbeatConnection& Heartbeat() {
  static HeartbeatConnection h;
  return h;
}

}  // namespace

std::atomic<bool>& PushConnected() {
  static std::atomic<bool> connected{false};
  return connected;
}

bool SendHeartbeatOnJoinedConnection() {
  std::shared_ptr<PushClient> client;
  {
    std::lock_guard lock(Heartbeat().mutex);
    client = Heartbeat().client.lock();
  }
  return client && client->Send(BuildHeartbeatPacket());
}

std::shared_ptr<Barrage_thread> Barrage_thread::Create(std::shared_ptr<PushWorkerContext> context) {
  return std::shared_ptr<Barrage_thread>(new Barrage_thread(std::move(context)));
}

Barrage_thread::Barrage_thread(std::shared_ptr<PushWorkerContext> context)
    : context_(std::move(context)) {}

Barrage_thread::~Barrage_thread() = default;

bool Barrage_thread::StartThread(bool run_once) {
  if (IsRunning()) return true;
  self_ = shared_from_this();
  if (!CBaseThread::StartThread(run_once)) {
    self_.reset();
    return false;
  }
  return true;
}

bool Barrage_thread::Run() {
  ConnectAndRun();
  return true;
}

void Barrage_thread::OnExit() {
  // The thread's last use of the worker: drop its reference (the last one, when the
  // window has already replaced this worker).
  auto self = std::move(self_);
}

bool Barrage_thread::StopClient() {
  std::shared_ptr<PushClient> client;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    client = std::move(client_);
  }
  stop_cv_.notify_all();
  if (client) client->Stop();
  PushConnected() = false;
  return true;
}

std::shared_ptr<PushClient> Barrage_thread::client() const {
  std::lock_guard lock(mutex_);
  return client_;
}

bool Barrage_thread::Pause(std::chrono::milliseconds pause) {
  std::unique_lock lock(mutex_);
  stop_cv_.wait_for(lock, pause, [&] { return stopped_; });
  return !stopped_;
}

void Barrage_thread::AskForRestart() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;  // the window has replaced this worker already
  }
  win::SendMessage(context_->target, kMsgRestartPush, 0, 0);
}

void Barrage_thread::ConnectAndRun() {
  net::RoomInfo& room = *context_->room;
  room.set_uid(0);
  room.set_cid(PushRoomNumber());
  room.set_uid(static_cast<int32_t>(
      win::ReadProfileInt(SettingsFile(), kSettingsSection, key::kUid, 0)));
  net::FetchChannelDetail(room);
  const std::string uri = net::FetchPushConfig();

  if (uri.empty()) {
    Pause(kNoAddressPause);
    PushConnected() = false;
    AskForRestart();
    return;
  }

  auto client = PushClient::Create();
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    client_ = client;
  }
  PushClient* raw = client.get();
  PushClient::Handlers handlers;
  handlers.on_open = [this, raw] { OnOpen(*raw); };
  handlers.on_message = [this, raw](std::string_view payload) { OnMessage(*raw, payload); };
  handlers.on_close = [this] { OnClose(); };
  if (!client->Connect(uri, std::move(handlers))) {
    if (Pause(context_->backoff.OnConnectFailed())) AskForRestart();
    return;
  }
  client->Run();
  // An attempt that never opened gets no close notification: retry after a pause.
  if (!client->Opened() && Pause(context_->backoff.OnConnectFailed())) AskForRestart();
}

void Barrage_thread::OnOpen(PushClient& client) {
  const net::RoomInfo::Snapshot room = context_->room->snapshot();
  client.Send(BuildAuthPacket(room.cid, room.uid));
}

void Barrage_thread::OnMessage(PushClient& client, std::string_view payload) {
  if (payload.empty()) return;
  buffer_.Append(payload);
  const auto result = buffer_.Drain([&](const PushPacket& packet) {
    if (packet.bodyLen > 0) {
      if (context_->wait_for_room) context_->wait_for_room();
      win::SendMessage(context_->target, kMsgPushBody, 0,
                       reinterpret_cast<win::LPARAM>(packet.body.c_str()));
    }
    if (packet.op == kOpAuthReply && !PushConnected()) {
      const std::string notice = win::Utf16ToAnsi(kJoinedNotice);
      win::SendMessage(context_->target, kMsgSystemNotice, 2,
                       reinterpret_cast<win::LPARAM>(notice.c_str()));
      PushConnected() = true;
      {
        std::lock_guard lock(Heartbeat().mutex);
        std::lock_guard own(mutex_);
        Heartbeat().client = client_;
      }
      joined_ = true;
      joined_at_ = std::chrono::steady_clock::now();
      context_->backoff.OnJoined();
      win::SendMessage(context_->target, kMsgHeartbeatTimer, 1, 0);
    }
  });
  // A header that breaks its invariants leaves no way to find the next packet: end the
  // connection, which brings a fresh one.
  if (result == PushPacketBuffer::DrainResult::kBrokenHeader) {
    buffer_.Clear();
    client.Close();
  }
}

void Barrage_thread::OnClose() {
  PushConnected() = false;
  const auto joined_for =
      joined_ ? std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - joined_at_)
              : std::chrono::milliseconds(0);
  if (Pause(context_->backoff.OnClosed(joined_for))) AskForRestart();
}

}  // namespace qrba
