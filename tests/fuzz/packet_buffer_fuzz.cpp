// The push packet buffer over any byte stream, cut into websocket payloads anywhere: it
// never crashes or reads outside what arrived, hands over no body longer than its header
// says, and never keeps more bytes than it was given.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qrtvassit/push/packet_codec.h"

using namespace qr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the payload size (1..256); the rest is the stream.
  const size_t piece = static_cast<size_t>(data[0]) + 1;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  qrba::PushPacketBuffer buffer;
  size_t appended = 0;
  for (size_t at = 0; at < stream.size(); at += piece) {
    const std::string_view payload = stream.substr(at, piece);
    buffer.Append(payload);
    appended += payload.size();
    const auto result = buffer.Drain([&](const qrba::PushPacket& packet) {
      if (packet.bodyLen < 0 || packet.body.size() > static_cast<size_t>(packet.bodyLen)) std::abort();
      if (packet.body.find('\0') != std::string::npos) std::abort();
    });
    if (buffer.Buffered() > appended) std::abort();
    if (result == qrba::PushPacketBuffer::DrainResult::kBrokenHeader) break;
  }
  return 0;
}
