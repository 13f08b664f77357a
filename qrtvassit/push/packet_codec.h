// The push server's packet format: a 16-byte big-endian header (packLen, headerLen, ver,
// op, seq) followed by a body, carried inside websocket messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qr::qrba {

inline constexpr uint32_t kOpHeartbeat = 2;
inline constexpr uint32_t kOpHeartbeatReply = 3;
inline constexpr uint32_t kOpMessage = 5;
inline constexpr uint32_t kOpAuth = 7;
inline constexpr uint32_t kOpAuthReply = 8;
inline constexpr size_t kPacketHeaderSize = 16;
// Larger packets are treated as a broken stream, so the buffer can never grow without bound.
inline constexpr int32_t kMaxPacketLength = 16 * 1024 * 1024;

struct PushPacket {
  uint32_t op = 0;
  int32_t bodyLen = 0;
  std::string body;  // the body bytes up to the first zero byte
};

// Op-7 packet with the body {"Rid": room, "Uid": user} written by jsoncpp's StyledWriter.
std::string BuildAuthPacket(int32_t room_number, int32_t user_id);
// The 16 header bytes of an op-2 packet.
std::string BuildHeartbeatPacket();
// A packet with the given op and body (headerLen 16, ver 1, seq 1); used by the simulator.
std::string BuildPacket(uint32_t op, std::string_view body);

// Reassembles received websocket payloads into whole packets. One per connection.
class PushPacketBuffer {
 public:
  enum class DrainResult { kOk, kBrokenHeader };
  using Consumer = std::function<void(const PushPacket&)>;

  // Adds one payload; an empty payload changes nothing.
  void Append(std::string_view payload) { buffer_.append(payload); }
  // Hands every complete packet to `consumer` in order. Stops at a header that breaks
  // "packLen > 0" / "bodyLen >= 0" or announces more than kMaxPacketLength bytes: the
  // stream cannot be resynchronised then and the caller must end the connection.
  DrainResult Drain(const Consumer& consumer);

  size_t Buffered() const { return buffer_.size(); }
  void Clear() { buffer_.clear(); }

 private:
  std::string buffer_;
  size_t start_ = 0;  // bytes already consumed at the front of buffer_
};

}  // namespace qr::qrba
