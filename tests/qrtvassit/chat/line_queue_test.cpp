/*
 * Checks the chat record helpers and LineQueue together. A colour text becomes an opaque ARGB
 * value, and record texts are cut to at most 259 UTF-16 units without splitting a surrogate pair.
 * The queue is capped in bytes: it keeps lines in arrival order, drops the oldest once the cap is
 * passed and counts the drops. PopFront takes the sequence read from Front, so a stale pop leaves
 * a newer front alone.
 */
#include "qrtvassit/chat/line_queue.h"

#include <gtest/gtest.h>

using namespace qr;

namespace {

TEST(LineQueue, ColourTextsBecomeOpaqueArgb) {
  EXPECT_EQ(chat::ColourTextToArgb(u"#818685"), 0xFF818685u);
  EXPECT_EQ(chat::ColourTextToArgb(u"#FF9900"), 0xFFFF9900u);
  // Empty text still yields full alpha with black.
  EXPECT_EQ(chat::ColourTextToArgb(u""), 0xFF000000u);
}

TEST(LineQueue, RecordsCutTextsOnACharacterBoundary) {
  EXPECT_EQ(chat::MakeChatRecord(std::u16string(300, u'x'), u"#fdfdfd").chat_text.size(), 259u);
  std::u16string text(258, u'a');
  // 258 units plus a two-unit pair make 260; keeping 259 would split the pair, so the gift text
  // keeps only the 258 letters.
  text += u"\U0001F600";
  const auto record = chat::MakeGiftRecord(text, u"#ff9900");
  EXPECT_EQ(record.gift_text, std::u16string(258, u'a'));
  EXPECT_EQ(record.gift_colour, 0xFFFF9900u);
}

TEST(LineQueue, KeepsOrderAndDropsTheOldestPastTheByteCap) {
  const auto line = [](char16_t c) { return chat::MakeChatRecord(std::u16string(1, c), u"#000000"); };
  // Room for exactly three one-character lines, since all five cost the same.
  chat::LineQueue queue(3 * chat::LineQueue::CostOf(line(u'0')));
  for (int i = 0; i < 5; ++i) queue.Enqueue(line(u'0' + i));
  EXPECT_EQ(queue.Size(), 3u);
  EXPECT_EQ(queue.DroppedCount(), 2u);
  auto front = queue.Front();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->record.chat_text, u"2");
  // The cap dropped the front while it was being delivered: the newer line stays.
  queue.Enqueue(line(u'5'));
  queue.PopFront(front->sequence);
  EXPECT_EQ(queue.Front()->record.chat_text, u"3");
  queue.PopFront(queue.Front()->sequence);
  EXPECT_EQ(queue.Front()->record.chat_text, u"4");
  EXPECT_EQ(queue.Bytes(), 2 * chat::LineQueue::CostOf(line(u'0')));
}

TEST(LineQueue, AStuckPeerHoldsAFewMegabytesOfLongLinesAtMost) {
  chat::LineQueue queue;
  const auto longest = chat::MakeChatRecord(std::u16string(300, u'弹'), u"#fdfdfd");
  // Integer division, so the queue is expected to hold exactly as many of these lines as whole
  // costs fit under the default cap.
  const size_t fit = chat::LineQueue::kDefaultCapacityBytes / chat::LineQueue::CostOf(longest);
  for (size_t i = 0; i < fit + 100; ++i) queue.Enqueue(longest);
  EXPECT_EQ(queue.Size(), fit);
  EXPECT_EQ(queue.DroppedCount(), 100u);
  EXPECT_LE(queue.Bytes(), chat::LineQueue::kDefaultCapacityBytes);
  EXPECT_GT(fit, 5000u);  // still thousands of lines for a peer that comes back
}

}  // namespace
