/*
 * Builds outgoing push packets and cuts the received byte stream back into whole packets. Each
 * packet starts with a 16-byte big-endian header: packLen (header plus body), headerLen, ver, op
 * and seq. The builders always write headerLen 16, ver 1 and seq 1. Drain reads complete packets
 * from the front of the buffer, waits when one is incomplete and reports a header it cannot trust.
 */
#include "qrtvassit/push/packet_codec.h"

#include <json/json.h>

#include <cstring>

namespace qr::qrba {
namespace {

void PutU32(std::string& out, uint32_t v) {
  out += static_cast<char>((v >> 24) & 0xFF);
  out += static_cast<char>((v >> 16) & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void PutU16(std::string& out, uint16_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

uint32_t GetU32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
}

uint16_t GetU16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>((u[0] << 8) | u[1]);
}

std::string StyledAuthBody(int32_t room_number, int32_t user_id) {
  Json::Value body(Json::objectValue);
  body["Rid"] = room_number;
  body["Uid"] = user_id;
  // The server expects exactly this layout (indent 3, " : ", trailing line feed), which is
  // what the classic styled writer produces.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::StyledWriter writer;
  return writer.write(body);
#pragma GCC diagnostic pop
}

}  // namespace

// A heartbeat has an empty body, so its header reads packLen 16, headerLen 16, ver 1, op 2, seq 1,
// and the packet is those 16 bytes alone.
std::string BuildPacket(uint32_t op, std::string_view body) {
  std::string out;
  out.reserve(kPacketHeaderSize + body.size());
  PutU32(out, static_cast<uint32_t>(kPacketHeaderSize + body.size()));
  PutU16(out, static_cast<uint16_t>(kPacketHeaderSize));
  PutU16(out, 1);
  PutU32(out, op);
  PutU32(out, 1);
  out.append(body);
  return out;
}

std::string BuildAuthPacket(int32_t room_number, int32_t user_id) {
  return BuildPacket(kOpAuth, StyledAuthBody(room_number, user_id));
}

std::string BuildHeartbeatPacket() { return BuildPacket(kOpHeartbeat, {}); }

PushPacketBuffer::DrainResult PushPacketBuffer::Drain(const Consumer& consumer) {
  DrainResult result = DrainResult::kOk;
  while (buffer_.size() - start_ >= kPacketHeaderSize) {
    const char* head = buffer_.data() + start_;
    // Read as signed: a packLen of 2^31 or more turns negative and is rejected as broken below.
    const auto pack_len = static_cast<int32_t>(GetU32(head));
    const auto header_len = static_cast<int16_t>(GetU16(head + 4));
    const uint32_t op = GetU32(head + 8);
    const int64_t body_len = int64_t{pack_len} - header_len;
    if (pack_len <= 0 || body_len < 0 || pack_len > kMaxPacketLength) {
      result = DrainResult::kBrokenHeader;
      break;
    }
    const size_t available = buffer_.size() - start_ - kPacketHeaderSize;
    // Example: packLen 30 with headerLen 16 needs 14 body bytes; when only 4 bytes follow the
    // header, the loop stops and keeps them for the next payload.
    if (static_cast<uint64_t>(body_len) > available) break;  // incomplete: wait for more

    PushPacket packet;
    packet.op = op;
    packet.bodyLen = static_cast<int32_t>(body_len);
    const char* body = head + kPacketHeaderSize;
    const void* zero = std::memchr(body, '\0', static_cast<size_t>(body_len));
    // bodyLen keeps the full declared length even when a zero byte cuts the body string short, so
    // a caller that tests bodyLen still sees a body.
    packet.body.assign(body, zero ? static_cast<const char*>(zero) - body
                                  : static_cast<size_t>(body_len));
    consumer(packet);

    const size_t remaining = buffer_.size() - start_;
    if (remaining > static_cast<size_t>(pack_len)) {
      start_ += static_cast<size_t>(pack_len);
    } else {
      // When the packet used up the rest of the buffer, the buffer is emptied at once and no erase
      // is needed.
      buffer_.clear();
      start_ = 0;
    }
  }
  // Drop consumed bytes once per drain instead of once per packet.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return result;
}

}  // namespace qr::qrba
