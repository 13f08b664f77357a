/*
 * Socket helpers with bounded waits: plain IPv4 TCP connects, a one-shot HTTP exchange that reads
 * until the server closes, and a WebSocket client. Every wait goes through poll with a
 * remaining-time budget from MillisLeft, so no read blocks past its deadline. WsClient keeps the
 * received bytes that have not yet been consumed in buffer_. Fill is its only reader and sets
 * closed_ once the peer ends the stream. Open must succeed before Read or Send; it resets buffer_
 * and closed_, so one client can be reopened.
 */
#include "tests/qrtvassit/overlay/socket_client.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

namespace overlaytest {
namespace {

using Clock = std::chrono::steady_clock;

// send may write only part of the bytes, so it loops until all are out; an error or a zero-byte
// send returns false. MSG_NOSIGNAL keeps a reset peer from raising SIGPIPE.
bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Clamps the result at 0, because poll with a negative timeout would wait forever; 0 makes poll
// return at once.
int MillisLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

int Connect(const std::string& address, uint16_t port, int receive_buffer) {
  // Close-on-exec: a browser the test starts later must not hold the test's connections.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Set before connect so the size applies to the connection from the start; a failure here is
  // ignored.
  if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  // inet_pton accepts only dotted IPv4 text, so a host name fails here and the socket is closed.
  if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::vector<std::string> OtherLocalAddresses() {
  std::vector<std::string> others = {"127.0.0.2"};
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return others;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // Skips entries with no address and any that are not IPv4.
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof text);
    if (std::string(text) != "127.0.0.1") others.push_back(text);
  }
  freeifaddrs(list);
  return others;
}

// Returns an empty string when the connection fails. It returns whatever arrived before the
// deadline when the server never closes.
std::string HttpExchange(uint16_t port, const std::string& request, std::chrono::milliseconds limit) {
  const int fd = Connect("127.0.0.1", port);
  if (fd < 0) return {};
  std::string answer;
  if (SendAll(fd, request)) {
    const auto deadline = Clock::now() + limit;
    char chunk[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      // One deadline covers the whole read, not each chunk; a poll timeout, a poll error or recv
      // returning 0 (peer closed) ends the loop.
      if (::poll(&p, 1, MillisLeft(deadline)) <= 0) break;
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      answer.append(chunk, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return answer;
}

int StatusOf(const std::string& answer) {
  // "HTTP/1.1 403 Forbidden" passes the prefix check, and atoi reads from just after the first
  // space, giving 403. Text that is not a number gives 0.
  if (answer.compare(0, 5, "HTTP/") != 0) return 0;
  const size_t space = answer.find(' ');
  return space == std::string::npos ? 0 : std::atoi(answer.c_str() + space + 1);
}

std::string HttpGet(uint16_t port, const std::string& resource) {
  return HttpExchange(port, "GET " + resource + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n");
}

WsClient::~WsClient() { Close(); }

void WsClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Returns 0 when the connect or the request send fails; the server's Sec-WebSocket-Accept is never
// checked.
int WsClient::Open(uint16_t port, const std::string& resource, const std::string& origin, int receive_buffer) {
  Close();
  buffer_.clear();
  closed_ = false;
  fd_ = Connect("127.0.0.1", port, receive_buffer);
  if (fd_ < 0) return 0;
  std::string request = "GET " + resource + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
  if (!origin.empty()) request += "Origin: " + origin + "\r\n";
  request += "\r\n";
  if (!SendAll(fd_, request)) return 0;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  size_t end = std::string::npos;
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    // Asking for one byte more than is buffered makes Fill read at least once. On timeout or
    // close, the status of whatever arrived is returned, so a server that answers 403 and then
    // closes still yields 403.
    if (!Fill(buffer_.size() + 1, deadline)) return StatusOf(buffer_);
  }
  const int status = StatusOf(buffer_);
  // Bytes after the blank line stay in buffer_, since the first frame may arrive in the same
  // segment as the handshake answer.
  buffer_.erase(0, end + 4);
  return status;
}

// Reads until buffer_ holds at least `bytes`. It returns false at the deadline, with no socket, or
// once closed_ is set; after that it never reads again.
bool WsClient::Fill(size_t bytes, Clock::time_point deadline) {
  char chunk[65536];
  while (buffer_.size() < bytes) {
    if (fd_ < 0 || closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, MillisLeft(deadline)) <= 0) return false;
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

std::optional<std::string> WsClient::Read(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string message;
  for (;;) {
    if (!Fill(2, deadline)) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(buffer_[0]);
    const auto b1 = static_cast<unsigned char>(buffer_[1]);
    size_t header = 2;
    // A 7-bit length of 126 means a 2-byte big-endian length follows, and 127 means an 8-byte one.
    // A 300-byte payload gives b1 = 126, header = 4, and length built from bytes 2 and 3.
    uint64_t length = b1 & 0x7f;
    if (length == 126) header = 4;
    if (length == 127) header = 10;
    if (!Fill(header, deadline)) return std::nullopt;
    if (header > 2) {
      length = 0;
      for (size_t i = 2; i < header; ++i) length = (length << 8) | static_cast<unsigned char>(buffer_[i]);
    }
    // Nothing is consumed until the whole frame is buffered, so a frame that is still partial at
    // the deadline stays in buffer_.
    if (!Fill(header + length, deadline)) return std::nullopt;
    const std::string payload = buffer_.substr(header, length);
    buffer_.erase(0, header + length);
    const int opcode = b0 & 0x0f;
    // A close frame ends reading without sending a close frame back.
    if (opcode == 8) {
      closed_ = true;
      return std::nullopt;
    }
    // Pings are not answered; control frames between fragments are dropped.
    if (opcode == 9 || opcode == 10) continue;  // ping, pong
    message += payload;
    // Fragments are appended until a frame with the FIN bit (0x80) arrives.
    if (b0 & 0x80) return message;
  }
}

bool WsClient::Send(const std::string& text) {
  if (fd_ < 0) return false;
  std::string frame;
  // Every frame goes out as a single text frame with FIN set, and the mask bit is set in the
  // length byte.
  frame += static_cast<char>(0x81);
  // 125 bytes fit in the length byte; 200 bytes give 126 and then 0x00 0xC8; 70000 bytes give 127
  // and then eight big-endian bytes.
  if (text.size() < 126) {
    frame += static_cast<char>(0x80 | text.size());
  } else if (text.size() < 65536) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(text.size() >> 8);
    frame += static_cast<char>(text.size() & 0xff);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((text.size() >> shift) & 0xff);
  }
  std::random_device random;
  unsigned char mask[4];
  for (unsigned char& m : mask) m = static_cast<unsigned char>(random());
  frame.append(reinterpret_cast<const char*>(mask), 4);
  // Each payload byte is XORed with mask[i % 4], after the four mask bytes.
  for (size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
  return SendAll(fd_, frame);
}

// A zero-timeout poll for POLLRDHUP, POLLHUP or POLLERR sees the peer's shutdown without consuming
// any data. It also answers true when nothing is open.
bool WsClient::PeerGoneWithoutReading() const {
  if (fd_ < 0) return true;
  pollfd p{fd_, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool WsClient::PeerClosed(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!closed_ && Clock::now() < deadline) {
    // Discards what arrives; only the end of the connection matters here.
    buffer_.clear();
    // Waits in slices of at most 100 ms, capped at the deadline, and rechecks closed_ between
    // slices.
    Fill(1, std::min(deadline, Clock::now() + std::chrono::milliseconds(100)));
  }
  // Also true when an earlier Read saw a close frame.
  return closed_;
}

}  // namespace overlaytest
