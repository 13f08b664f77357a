// The two blocks byte for byte: what each operation writes where, and texts read within
// their fields whatever the other program left there.
#include <gtest/gtest.h>

#include <cstring>

#include "common/win/shared_block.h"
#include "qrtvassit/broadcaster/live_status.h"
#include "qrtvassit/broadcaster/share_block.h"
#include "support/test_env.h"

using namespace qr;
using broadcaster::CShareBlock;

namespace {

// The bytes of a UTF-16LE text and its NUL.
std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  bytes.append(2, '\0');
  return bytes;
}

std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

class LayoutTest : public ::testing::Test {
 protected:
  std::string Bytes(const win::SharedBlock& raw, size_t offset, size_t size) {
    return std::string(static_cast<const char*>(raw.data()) + offset, size);
  }
  qrtest::ScopedHome home_;
};

TEST_F(LayoutTest, EachDMShareOperationWritesItsFieldsAtTheirOffsets) {
  CShareBlock block;
  ASSERT_TRUE(block.Open(broadcaster::kDMShareData, true));
  auto raw = win::SharedBlock::OpenExisting("QRDMShareData", 1580);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->size(), 1580u);

  const std::u16string long_chat(300, u'弹');
  block.WriteChatLine(chat::MakeChatRecord(long_chat, u"#123456"));
  block.WriteGiftLine(chat::MakeGiftRecord(u"观众A送出火箭x3", u"#ff9900"));
  block.WriteStatusLine(broadcaster::InitialStatusLineRecord());

  struct Field {
    const char* name;
    size_t offset;
    std::string expected;
  } fields[] = {
      {"chat text, cut to 259", 0, Utf16Bytes(long_chat.substr(0, 259))},
      {"status text", 520, Utf16Bytes(u"[直播状态:未直播 观众:0 丢帧:0]")},
      {"gift text", 1040, Utf16Bytes(u"观众A送出火箭x3")},
      {"chat colour", 1560, Le32(0xFF123456)},
      {"status colour", 1564, Le32(0xFF818685)},
      {"gift colour", 1568, Le32(0xFFFF9900)},
      {"chat pending", 1572, Le32(1)},
      {"gift pending", 1576, Le32(1)},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(Bytes(*raw, f.offset, f.expected.size()), f.expected) << f.name;
  }
  EXPECT_FALSE(block.IsChatLineTaken());
  std::memset(static_cast<char*>(raw->data()) + 1572, 0, 4);  // the peer takes the chat line
  EXPECT_TRUE(block.IsChatLineTaken());
  EXPECT_FALSE(block.IsGiftLineTaken());
}

TEST_F(LayoutTest, LiveInfoTextsAreReadWithinTheirFieldsAndTheInvitationWrittenAtItsOffsets) {
  CShareBlock peer;  // the broadcaster program creates this block
  ASSERT_TRUE(peer.Open(broadcaster::kLiveInfoShareData, true));
  auto raw = win::SharedBlock::OpenExisting("QRLiveInfoShareData", 2860);
  ASSERT_TRUE(raw);
  char* bytes = static_cast<char*>(raw->data());
  // Viewers, live status and frame loss as the peer writes them; the fourth field filled
  // to its end without a NUL, running into the 8-bit fields.
  const struct {
    size_t offset;
    std::u16string text;
  } written[] = {{0, u"1234"}, {520, u"直播中"}, {1040, u"xxxxx3(12.50%)"}};
  for (const auto& w : written) std::memcpy(bytes + w.offset, Utf16Bytes(w.text).data(), w.text.size() * 2 + 2);
  std::memset(bytes + 1560, 'A', 2860 - 1560);

  CShareBlock assistant;
  ASSERT_TRUE(assistant.Open(broadcaster::kLiveInfoShareData, false));
  auto info = assistant.ReadLiveInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)[0], u"1234");
  EXPECT_EQ((*info)[1], u"直播中");
  EXPECT_EQ((*info)[2], u"xxxxx3(12.50%)");
  EXPECT_EQ((*info)[3], std::u16string(259, u'\x4141'));

  assistant.WriteAcceptedInvitation({"10086", std::string(300, '7'), "key"});
  EXPECT_EQ(Bytes(*raw, 2080, 6), std::string("10086\0", 6));
  EXPECT_EQ(Bytes(*raw, 2340, 260), std::string(259, '7') + '\0');
  EXPECT_EQ(Bytes(*raw, 2600, 4), std::string("key\0", 4));
  EXPECT_EQ(Bytes(*raw, 1560, 2), "AA");  // the peer's fields are left alone
}

TEST_F(LayoutTest, ABlockThatCannotBeHadIsClosedAndEveryOperationDoesNothing) {
  CShareBlock block;
  EXPECT_FALSE(block.Open(broadcaster::kLiveInfoShareData, false));  // only the peer creates it
  EXPECT_FALSE(block.IsOpen());
  EXPECT_FALSE(block.ReadLiveInfo());
  EXPECT_FALSE(block.WriteChatLine(chat::MakeChatRecord(u"x", u"#000000")));
  EXPECT_FALSE(block.IsChatLineTaken());  // lines stay queued
  // A block of another size under the name is not mapped as ours.
  auto other = win::SharedBlock::OpenOrCreate("QRDMShareData", 64);
  ASSERT_TRUE(other);
  EXPECT_FALSE(block.Open(broadcaster::kDMShareData, true));
}

}  // namespace
