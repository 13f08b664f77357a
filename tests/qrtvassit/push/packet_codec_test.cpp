/*
 * Tests the push packet codec. The builders emit a 16-byte header followed by the body.
 * PushPacketBuffer accumulates bytes from Append, and Drain hands each complete packet to a
 * callback, returning kOk or kBrokenHeader. Incomplete bytes stay buffered, as Buffered() reports,
 * until more arrive or Clear drops them.
 */
#include "qrtvassit/push/packet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qr;

namespace {

using qrba::PushPacket;
using qrba::PushPacketBuffer;

// Renders at most n bytes as lowercase hex pairs separated by spaces, and stops early at the end
// of the bytes, so an n past the size is harmless.
std::string Hex(const std::string& bytes, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n && i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (i) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Collects every delivered packet and checks Drain's result against `expected`.
std::vector<PushPacket> DrainAll(PushPacketBuffer& buffer,
                                 PushPacketBuffer::DrainResult expected = PushPacketBuffer::DrainResult::kOk) {
  std::vector<PushPacket> out;
  EXPECT_EQ(buffer.Drain([&](const PushPacket& p) { out.push_back(p); }), expected);
  return out;
}

TEST(PacketCodec, AuthAndHeartbeatBytes) {
  const std::string auth = qrba::BuildAuthPacket(123, 0);
  // 49 bytes is the 16-byte header plus the 33-byte JSON body that substr(16) compares.
  EXPECT_EQ(auth.size(), 49u);
  EXPECT_EQ(Hex(auth, 16), "00 00 00 31 00 10 00 01 00 00 00 07 00 00 00 01");
  EXPECT_EQ(auth.substr(16), "{\n   \"Rid\" : 123,\n   \"Uid\" : 0\n}\n");
  EXPECT_EQ(qrba::BuildAuthPacket(-5, 702).substr(16), "{\n   \"Rid\" : -5,\n   \"Uid\" : 702\n}\n");
  // With 99 past the end, the 16-byte output shows the heartbeat is a header with no body.
  EXPECT_EQ(Hex(qrba::BuildHeartbeatPacket(), 99), "00 00 00 10 00 10 00 01 00 00 00 02 00 00 00 01");
}

TEST(PacketCodec, ReassemblesPacketsAcrossAndWithinPayloads) {
  PushPacketBuffer buffer;
  const std::string a = qrba::BuildPacket(5, "{\"code\":\"1\"}");
  const std::string b = qrba::BuildPacket(8, "{}");
  buffer.Append(a + b);
  auto packets = DrainAll(buffer);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].body, "{\"code\":\"1\"}");
  EXPECT_EQ(packets[1].op, 8u);
  EXPECT_EQ(buffer.Buffered(), 0u);

  // One packet split over three payloads arrives once, after the third.
  buffer.Append(a.substr(0, 3));
  EXPECT_TRUE(DrainAll(buffer).empty());
  // `a` is 28 bytes: 16 of header and a 12-byte body. After 18 bytes the header is complete but
  // the body is not, so nothing is delivered until the last 10 bytes.
  buffer.Append(a.substr(3, 15));
  EXPECT_TRUE(DrainAll(buffer).empty());
  buffer.Append(a.substr(18));
  EXPECT_EQ(DrainAll(buffer).size(), 1u);
}

TEST(PacketCodec, BoundaryCases) {
  PushPacketBuffer buffer;
  const std::string empty_packet = qrba::BuildPacket(3, "");
  // One byte short of a full header: nothing is delivered, and all 15 bytes stay buffered.
  buffer.Append(empty_packet.substr(0, 15));
  EXPECT_TRUE(DrainAll(buffer).empty());
  EXPECT_EQ(buffer.Buffered(), 15u);
  buffer.Append(empty_packet.substr(15));
  auto packets = DrainAll(buffer);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].bodyLen, 0);
  EXPECT_EQ(packets[0].body, "");
  EXPECT_EQ(buffer.Buffered(), 0u);

  const std::string next = qrba::BuildPacket(5, "next body");
  // The complete first packet is delivered, and the 5 leading bytes of `next` stay buffered.
  buffer.Append(qrba::BuildPacket(5, "first") + next.substr(0, 5));
  EXPECT_EQ(DrainAll(buffer).size(), 1u);
  EXPECT_EQ(buffer.Buffered(), 5u);
  buffer.Clear();

  // With a NUL inside the body, body holds only the text before it ("ab"), while bodyLen still
  // reports all 7 bytes.
  buffer.Append(qrba::BuildPacket(5, std::string("ab\0cdef", 7)));
  packets = DrainAll(buffer);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].body, "ab");
  EXPECT_EQ(packets[0].bodyLen, 7);
}

TEST(PacketCodec, BrokenHeadersStopTheStream) {
  const struct {
    const char* name;
    std::string header;
  } cases[] = {
      {"packLen 0", std::string("\x00\x00\x00\x00\x00\x10\x00\x01\x00\x00\x00\x05\x00\x00\x00\x01", 16)},
      {"negative packLen", std::string("\xff\xff\xff\xf0\x00\x10\x00\x01\x00\x00\x00\x05\x00\x00\x00\x01", 16)},
      {"headerLen beyond packLen", std::string("\x00\x00\x00\x10\x00\x20\x00\x01\x00\x00\x00\x05\x00\x00\x00\x01", 16)},
      {"absurd packLen", std::string("\x7f\x00\x00\x00\x00\x10\x00\x01\x00\x00\x00\x05\x00\x00\x00\x01", 16)},
  };
  for (const auto& c : cases) {
    PushPacketBuffer buffer;
    // Each case is one good packet, then a bad header, then bytes that must never be delivered;
    // only the good packet arrives.
    buffer.Append(qrba::BuildPacket(5, "ok") + c.header + "trailing");
    auto packets = DrainAll(buffer, PushPacketBuffer::DrainResult::kBrokenHeader);
    EXPECT_EQ(packets.size(), 1u) << c.name;  // what came before is still delivered
  }
}

}  // namespace
