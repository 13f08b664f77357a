// Plain sockets for overlay tests: one HTTP exchange, and a small WebSocket client (the
// client side of the handshake, masked frames out, frames of any size in) that also
// talks to Chromium's debugging port. Every read is bounded.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace overlaytest {

// A TCP connection to address:port, or -1. `receive_buffer` > 0 sets the socket's
// receive buffer first (a client that stops reading then pushes back at once).
int Connect(const std::string& address, uint16_t port, int receive_buffer = 0);

// 127.0.0.2 and this machine's IPv4 addresses that are not 127.0.0.1: where a server
// bound to loopback must not answer.
std::vector<std::string> OtherLocalAddresses();

// Sends `request` as it is and returns everything the server answers until it closes
// (or `limit` passes).
std::string HttpExchange(uint16_t port, const std::string& request,
                         std::chrono::milliseconds limit = std::chrono::seconds(5));
// The status code of an HTTP answer ("HTTP/1.1 403 Forbidden" -> 403), 0 when none.
int StatusOf(const std::string& answer);
// A GET of `resource` with Host 127.0.0.1:port.
std::string HttpGet(uint16_t port, const std::string& resource);

class WsClient {
 public:
  WsClient() = default;
  ~WsClient();
  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;

  // The handshake; returns the answer's status code (101 when open). `origin` empty:
  // no Origin header.
  int Open(uint16_t port, const std::string& resource, const std::string& origin = "",
           int receive_buffer = 0);
  // The next text or binary message, or nothing when `limit` passes or the peer closes.
  std::optional<std::string> Read(std::chrono::milliseconds limit = std::chrono::seconds(5));
  bool Send(const std::string& text);
  // True once the server has closed or cut the connection (reads and drops what comes).
  bool PeerClosed(std::chrono::milliseconds limit);
  // The same without reading anything: for a client that must stay stalled.
  bool PeerGoneWithoutReading() const;
  void Close();

 private:
  bool Fill(size_t bytes, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string buffer_;
  bool closed_ = false;
};

}  // namespace overlaytest
