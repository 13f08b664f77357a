// The overlay's web server: one thread on 127.0.0.1 that serves the compiled-in pages
// over HTTP and the live event streams over WebSocket. About 30 times a second it takes
// what the feed has gathered, turns each line into JSON once, queues it for every
// client (each queue keeps only the newest events) and sends each client one batch,
// but only while the client keeps up: a client whose unsent bytes pass a limit gets
// nothing more, and one whose socket takes nothing for 5 s is reset and dropped.
// Nothing here ever waits on a client, and the core only ever touches the feed.
// The websocket library compiles only as C++17: it stays inside overlay_server.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qrtvassit/overlay/overlay_feed.h"

namespace qr::overlay {

struct OverlayServerOptions {
  uint16_t port = 0;  // 0: any free port
  std::string token;  // every request must carry it; an empty token refuses everything
  size_t max_clients = 8;
  long batch_interval_ms = 33;
  size_t client_queue_events = 100;  // per client, the newest
  size_t replay_events = 50;         // the newest lines a new stream starts with
  size_t stall_bytes = 256 * 1024;   // unsent bytes above which a client gets no batch
  long stall_limit_ms = 5000;        // a client whose writes stay unfinished this long is dropped
  // The first message of every stream (the display settings as defaults); called on the
  // server's thread.
  std::function<std::string()> hello;
};

struct OverlayServerCounters {
  uint64_t streams_opened = 0;
  uint64_t streams_now = 0;
  uint64_t stalled_dropped = 0;  // clients dropped for not reading
  uint64_t refused = 0;          // requests and streams answered 403, 404, 405 or 503
  uint64_t events_skipped = 0;   // events a client's queue dropped to keep the newest
};

class OverlayServer {
 public:
  OverlayServer(OverlayFeed& feed, OverlayServerOptions options);
  ~OverlayServer();  // Stop()
  OverlayServer(const OverlayServer&) = delete;
  OverlayServer& operator=(const OverlayServer&) = delete;

  // Listens on 127.0.0.1 and starts the server's thread; false with a reason when the
  // port cannot be had. The feed is active while the server runs.
  bool Start(std::string& error);
  uint16_t Port() const;
  // Ends the thread and every connection; idempotent. Any thread but the server's.
  void Stop();
  OverlayServerCounters Counters() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qr::overlay
