// A websocket client for one push connection: connect, run the event loop on the
// calling thread until the connection ends, send binary messages from any thread, stop.
// The websocket library stays inside push_client.cpp (it compiles as C++17 only).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qr::qrba {

class PushClient {
 public:
  struct Handlers {
    std::function<void()> on_open;
    std::function<void(std::string_view payload)> on_message;
    std::function<void()> on_close;  // after an opened connection closed
    // Called every `tick_period` on the event-loop thread from the open on until the
    // connection ends (none when empty).
    std::function<void()> on_tick;
    std::chrono::milliseconds tick_period{1000};
  };

  // The push server expects this user agent in the handshake.
  static constexpr const char* kUserAgent = "WebSocket++/0.7.0";

  static std::shared_ptr<PushClient> Create();
  virtual ~PushClient() = default;

  // Prepares the connection; false when the library rejects the URI.
  virtual bool Connect(const std::string& uri, Handlers handlers) = 0;
  // Runs the event loop until the connection has ended or Stop() was called.
  virtual void Run() = 0;
  // Stops the event loop; no close handler runs. Any thread.
  virtual void Stop() = 0;
  // Sends one binary message on the connection. Any thread; false when it cannot be queued.
  virtual bool Send(std::string_view bytes) = 0;
  // Starts a normal close of the connection (the close handler follows). Any thread.
  virtual void Close() = 0;
  // Ends an open connection at once, without a close handshake a dead peer would never
  // answer (the close handler follows). Event-loop thread only.
  virtual void Drop() = 0;
  // The connection opened at some point.
  virtual bool Opened() const = 0;
};

}  // namespace qr::qrba
