// The push worker: on a thread of its own it refreshes the room record, asks the web API
// for the room details and the push address, joins the room's push channel and hands
// every message body to its window with a sent message (1324), until the connection ends.
//
// Lifetime: workers are shared objects. The window keeps one reference for restarts and
// heartbeats; the running thread keeps another until its last step, so nothing ever
// touches a worker, or a client, that has gone.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "common/net/room_info.h"
#include "common/win/window_messages.h"
#include "qrtvassit/push/base_thread.h"
#include "qrtvassit/push/packet_codec.h"
#include "qrtvassit/push/push_client.h"
#include "qrtvassit/push/reconnect_backoff.h"

namespace qr::qrba {

// Process-wide: the current connection has received its first authentication reply.
std::atomic<bool>& PushConnected();

// Sends a heartbeat packet on the connection that received the latest first
// authentication reply. False (harmlessly) when that connection or its client is gone.
bool SendHeartbeatOnJoinedConnection();

// Failures support can read: counts since the window started its first worker.
struct PushCounters {
  std::atomic<uint64_t> connect_failures{0};
  std::atomic<uint64_t> broken_headers{0};
  std::atomic<uint64_t> configs_without_host{0};
  // Open connections ended because the server stopped answering (see PushDeadlines).
  std::atomic<uint64_t> auth_timeouts{0};
  std::atomic<uint64_t> silent_connections{0};
};

// How long an open connection may go without a sign of life before the worker ends it
// and the usual restart (with its back-off) brings a fresh one. A packet counts only once
// it is complete, so a header announcing a body that never arrives counts as silence.
struct PushDeadlines {
  // From the open to the first authentication reply.
  std::chrono::milliseconds auth_reply{10000};
  // Once joined, without any complete packet: two heartbeat periods (each heartbeat is
  // answered) and some grace for the second answer.
  std::chrono::milliseconds silence{70000};
  // How often the deadlines are looked at.
  std::chrono::milliseconds check_every{1000};
};

// The defaults above, or for fault runs and support QRBA_PUSH_DEADLINES_MS="<auth>,<silence>"
// (milliseconds, each at least 100; anything else keeps the defaults).
inline constexpr char kPushDeadlinesVariable[] = "QRBA_PUSH_DEADLINES_MS";
PushDeadlines PushDeadlinesFromEnvironment();

// What every worker of one window shares. A worker holds it (shared) until its thread
// ends, so a worker that outlives its window's wait never finds it gone.
struct PushWorkerContext {
  win::HWND target = 0;
  net::RoomInfo* room = &net::ProcessRoomInfo();
  // Called before each body is handed over; blocks while the window's dispatcher is
  // too far behind (back-pressure), so excess bodies stay with the server. Returns
  // false when the waiter should give up: `stopped()` holds (the worker was replaced
  // or stopped; wake_waiters makes a waiter look again) or the consumer is gone.
  std::function<bool(const std::function<bool()>& stopped)> wait_for_room;
  std::function<void()> wake_waiters;
  // Takes one message body (valid during the call) into the consumer's queue, in
  // arrival order, without waiting for the window thread. The worker calls it under its
  // own lock after checking it was not stopped, so once StopClient has returned a
  // replaced worker hands over nothing more. It must not block (the gate is waited at
  // before, outside the lock). Empty: each body goes to `target` as 1324 instead.
  std::function<void(std::string_view body)> hand_over;
  ReconnectBackoff backoff;
  PushDeadlines deadlines;
  PushCounters counters;
  std::atomic<uint64_t> next_serial{1};
};

class Barrage_thread : public CBaseThread, public std::enable_shared_from_this<Barrage_thread> {
 public:
  static std::shared_ptr<Barrage_thread> Create(std::shared_ptr<PushWorkerContext> context);
  ~Barrage_thread() override;

  bool StartThread(bool run_once) override;
  bool Run() override;
  void OnExit() override;

  // Stops the client's event loop (no close notification follows), forgets the client
  // and clears PushConnected. Returns true.
  bool StopClient();
  // The client of the current connection; empty before the first connect and after StopClient.
  std::shared_ptr<PushClient> client() const;
  // This worker's number among its window's workers (from 1); 1324 and 4029 carry it in wParam.
  uint64_t serial() const { return serial_; }
  // StopClient was called: the worker touches no shared state any more. Takes no lock,
  // so the back-pressure gate can ask it under its own lock.
  bool stopped() const { return stopped_.load(); }

 private:
  explicit Barrage_thread(std::shared_ptr<PushWorkerContext> context);

  void ConnectAndRun();
  void OnOpen(PushClient& client);
  void OnMessage(PushClient& client, std::string_view payload);
  void OnClose();
  // Ends a connection whose server has stopped answering (event-loop thread).
  void CheckDeadlines(PushClient& client);
  // Sleeps unless StopClient comes first; false when stopped.
  bool Pause(std::chrono::milliseconds pause);
  void AskForRestart();

  // Runs `change` under the worker's lock unless the worker was stopped: a replaced
  // worker never writes shared state (room record, PushConnected, heartbeat target,
  // the consumer's body queue).
  bool UnlessStopped(const std::function<void()>& change);

  std::shared_ptr<PushWorkerContext> context_;
  const uint64_t serial_;
  std::shared_ptr<Barrage_thread> self_;  // the running thread's reference

  mutable std::mutex mutex_;
  std::condition_variable stop_cv_;
  std::shared_ptr<PushClient> client_;
  // Written under mutex_ (so UnlessStopped and StopClient exclude each other), read
  // anywhere.
  std::atomic<bool> stopped_{false};

  // Event-loop thread only.
  PushPacketBuffer buffer_;
  std::chrono::steady_clock::time_point opened_at_{};
  std::chrono::steady_clock::time_point last_packet_at_{};
  std::chrono::steady_clock::time_point joined_at_{};
  bool joined_ = false;
};

}  // namespace qr::qrba
