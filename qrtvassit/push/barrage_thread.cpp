#include "qrtvassit/push/barrage_thread.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "common/net/platform_api.h"
#include "common/win/decimal.h"
#include "common/win/profile.h"
#include "common/win/text.h"
#include "qrtvassit/push/packet_codec.h"
#include "qrtvassit/push/barrage_messages.h"
#include "qrtvassit/push/debug_log.h"
#include "qrtvassit/shell/run_mode.h"
#include "qrtvassit/shell/settings_store.h"

namespace qr::qrba {
namespace {

// Without a push address the worker asks again about once a second.
constexpr std::chrono::milliseconds kNoAddressPause{1000};

struct HeartbeatConnection {
  std::mutex mutex;
  std::weak_ptr<PushClient> client;
};

// Never destroyed: a worker still running while the process exits may reach it.
HeartbeatConnection& Heartbeat() {
  static auto* const h = new HeartbeatConnection;
  return *h;
}

}  // namespace

PushDeadlines PushDeadlinesFromEnvironment() {
  PushDeadlines deadlines;
  const char* text = std::getenv(kPushDeadlinesVariable);
  int64_t auth = 0;
  int64_t silence = 0;
  if (text == nullptr || !win::ParseMillisecondPair(text, 100, auth, silence)) return deadlines;
  deadlines.auth_reply = std::chrono::milliseconds(auth);
  deadlines.silence = std::chrono::milliseconds(silence);
  deadlines.check_every = std::min(deadlines.check_every, std::chrono::milliseconds(std::min(auth, silence) / 4));
  return deadlines;
}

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
    : context_(std::move(context)), serial_(context_->next_serial.fetch_add(1)) {}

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
    // Under the worker's lock: a join this worker is just reporting cannot set the
    // flag again after this.
    PushConnected() = false;
  }
  stop_cv_.notify_all();
  // A worker waiting at the back-pressure gate looks at its stop flag again.
  if (context_->wake_waiters) context_->wake_waiters();
  if (client) client->Stop();
  return true;
}

bool Barrage_thread::UnlessStopped(const std::function<void()>& change) {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  change();
  return true;
}

std::shared_ptr<PushClient> Barrage_thread::client() const {
  std::lock_guard lock(mutex_);
  return client_;
}

bool Barrage_thread::Pause(std::chrono::milliseconds pause) {
  std::unique_lock lock(mutex_);
  stop_cv_.wait_for(lock, pause, [&] { return stopped_.load(); });
  return !stopped_;
}

void Barrage_thread::AskForRestart() {
  if (stopped()) return;  // the window has replaced this worker already
  // The serial lets the window ignore a request that was in flight when it replaced
  // this worker for another reason.
  win::SendMessage(context_->target, kMsgRestartPush, serial_, 0);
}

void Barrage_thread::ConnectAndRun() {
  net::RoomInfo& room = *context_->room;
  const int32_t uid = static_cast<int32_t>(
      win::ReadProfileInt(SettingsFile(), kSettingsSection, key::kUid, 0));
  net::RoomInfo fetched;
  fetched.set_cid(PushRoomNumber());
  fetched.set_uid(uid);
  if (!UnlessStopped([&] {
        room.set_uid(0);
        room.set_cid(fetched.cid());
        room.set_uid(uid);
      })) {
    return;
  }
  if (net::FetchChannelDetail(fetched)) {
    UnlessStopped([&] { room.set_owner_name(fetched.owner_name()); });
  }
  const std::string uri = net::FetchPushConfig();
  if (stopped()) return;  // replaced while it asked: the new worker owns the channel

  if (uri.empty()) {
    ++context_->counters.configs_without_host;
    DebugLog("push: no push address in the configuration answer");
    if (!Pause(kNoAddressPause)) return;
    if (UnlessStopped([] { PushConnected() = false; })) AskForRestart();
    return;
  }

  auto client = PushClient::Create();
  if (!UnlessStopped([&] { client_ = client; })) return;
  PushClient* raw = client.get();
  PushClient::Handlers handlers;
  handlers.on_open = [this, raw] { OnOpen(*raw); };
  handlers.on_message = [this, raw](std::string_view payload) { OnMessage(*raw, payload); };
  handlers.on_close = [this] { OnClose(); };
  handlers.on_tick = [this, raw] { CheckDeadlines(*raw); };
  handlers.tick_period = context_->deadlines.check_every;
  if (!client->Connect(uri, std::move(handlers))) {
    if (stopped()) return;
    ++context_->counters.connect_failures;
    DebugLog("push: the push address was refused: " + uri);
    if (Pause(context_->backoff.OnConnectFailed())) AskForRestart();
    return;
  }
  client->Run();
  // An attempt that never opened gets no close notification: retry after a pause.
  // (A stopped attempt is no failure.)
  if (!client->Opened() && !stopped()) {
    ++context_->counters.connect_failures;
    DebugLog("push: could not connect to " + uri);
    if (Pause(context_->backoff.OnConnectFailed())) AskForRestart();
  }
}

void Barrage_thread::OnOpen(PushClient& client) {
  opened_at_ = last_packet_at_ = std::chrono::steady_clock::now();
  if (stopped()) return;
  const net::RoomInfo::Snapshot room = context_->room->snapshot();
  client.Send(BuildAuthPacket(room.cid, room.uid));
}

void Barrage_thread::OnMessage(PushClient& client, std::string_view payload) {
  if (payload.empty() || stopped()) return;
  buffer_.Append(payload);
  const auto is_stopped = [this] { return stopped(); };
  const auto result = buffer_.Drain([&](const PushPacket& packet) {
    last_packet_at_ = std::chrono::steady_clock::now();
    // Checked before every hand-off: a replaced worker hands over nothing more.
    if (packet.bodyLen > 0) {
      if (context_->wait_for_room && !context_->wait_for_room(is_stopped)) return;
      if (context_->hand_over) {
        // Straight into the consumer's queue: a body never waits for the window thread
        // (which may be painting). Under the worker's lock, so StopClient and this
        // hand-off exclude each other.
        if (!UnlessStopped([&] { context_->hand_over(packet.body); })) return;
      } else {
        if (stopped()) return;
        PushBodyMessage::Send(context_->target, serial_, packet.body);
      }
    }
    if (packet.op == kOpAuthReply && !PushConnected() && !stopped()) {
      SystemNoticeMessage::Send(context_->target, kSystemNoticeText, win::Utf16ToAnsi(kJoinedNotice));
      const bool joined = UnlessStopped([&] {
        PushConnected() = true;
        std::lock_guard lock(Heartbeat().mutex);
        Heartbeat().client = client_;
      });
      if (!joined) return;
      joined_ = true;
      joined_at_ = std::chrono::steady_clock::now();
      context_->backoff.OnJoined();
      DebugLog("push: joined room " + std::to_string(context_->room->cid()));
      win::SendMessage(context_->target, kMsgHeartbeatTimer, 1, 0);
    }
  });
  // A header that breaks its invariants leaves no way to find the next packet: end the
  // connection, which brings a fresh one.
  if (result == PushPacketBuffer::DrainResult::kBrokenHeader) {
    ++context_->counters.broken_headers;
    DebugLog("push: broken packet header, the connection is closed");
    buffer_.Clear();
    client.Close();
  }
}

void Barrage_thread::CheckDeadlines(PushClient& client) {
  if (stopped()) return;
  const auto now = std::chrono::steady_clock::now();
  const PushDeadlines& d = context_->deadlines;
  if (!joined_ && now - opened_at_ > d.auth_reply) {
    ++context_->counters.auth_timeouts;
    DebugLog("push: no authentication reply within " + std::to_string(d.auth_reply.count()) +
             " ms, the connection is dropped");
  } else if (joined_ && now - last_packet_at_ > d.silence) {
    ++context_->counters.silent_connections;
    DebugLog("push: nothing received for " + std::to_string(d.silence.count()) +
             " ms, the connection is dropped");
  } else {
    return;
  }
  // The close handler follows and asks for the restart.
  client.Drop();
}

void Barrage_thread::OnClose() {
  if (!UnlessStopped([] { PushConnected() = false; })) return;
  DebugLog("push: the connection closed");
  const auto joined_for =
      joined_ ? std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - joined_at_)
              : std::chrono::milliseconds(0);
  if (Pause(context_->backoff.OnClosed(joined_for))) AskForRestart();
}

}  // namespace qr::qrba
