/*
 * Checks GiftPaneModel, a list of markup items that may start with a placeholder, and the
 * GiftItemText/GiftItemKey helpers. FindGiftItem looks up an item by sender and gift and returns
 * its index and the count read back from the item's text. Items come in through Add, or through
 * Replace, which moves a merged item to the bottom. RemoveAt takes items out, and each change must
 * keep the lookup in step with the list. Items past kMaxGiftItems drop off the top, below the
 * placeholder.
 */
#include "qrtvassit/chat/gift_pane_model.h"

#include <gtest/gtest.h>

#include <string>

#include "common/win/text.h"
#include "qrtvassit/chat/markup_text.h"

using namespace qr;

namespace {

using chat::GiftItemKey;
using chat::GiftItemText;

TEST(GiftPaneModel, ItemTextsHaveTheExactFormats) {
  // Three spans: the sender with a trailing space, a fixed phrase in a second colour, and the gift
  // followed by "x" and the count in a third.
  EXPECT_EQ(GiftItemText(u"A", u"玫瑰", 8).text(),
            u"<font1 size=\"12\" font=\"宋体\" color=\"#5abefe\">A </font1>"
            u"<font1 size=\"12\" font=\"宋体\" color=\"#b82525\">送给主播 </font1>"
            u"<font1 size=\"12\" font=\"宋体\" color=\"#ff9900\">玫瑰x8</font1>");
  // With no count given, the gift is shown bare, with no "x1".
  EXPECT_EQ(chat::MarkupPlainText(GiftItemText(u"B", u"花").text()), u"B 送给主播 花");
  // Markup-special characters in names come back as given in the plain text.
  EXPECT_EQ(chat::MarkupPlainText(GiftItemText(u"a<b", u"&").text()), u"a<b 送给主播 &");
}

TEST(GiftPaneModel, FindsByWholeKeyWithTheRunningCount) {
  chat::GiftPaneModel pane;
  pane.Add(chat::GiftPanePlaceholderText());
  pane.Add(GiftItemText(u"AB", u"花", 5));
  pane.Add(GiftItemText(u"A", u"花束"));
  pane.Add(GiftItemText(u"a<b", u"x", 3));

  EXPECT_FALSE(pane.FindGiftItem(u"这里显示你收到的礼物"));
  // "B" ends "AB" and "花" begins "花束": only a whole sender and a whole gift match.
  EXPECT_FALSE(pane.FindGiftItem(GiftItemKey(u"B", u"花")));
  EXPECT_FALSE(pane.FindGiftItem(GiftItemKey(u"A", u"花")));
  auto hit = pane.FindGiftItem(GiftItemKey(u"AB", u"花"));
  ASSERT_TRUE(hit);
  // Index 1, because the placeholder holds index 0.
  EXPECT_EQ(hit->index, 1u);
  EXPECT_EQ(hit->count, 5);
  hit = pane.FindGiftItem(GiftItemKey(u"A", u"花束"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->index, 2u);
  // An item built without a count is found with count 1.
  EXPECT_EQ(hit->count, 1);
  hit = pane.FindGiftItem(GiftItemKey(u"a<b", u"x"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->count, 3);
}

TEST(GiftPaneModel, GiftNameEndingInACountIsFoundUnderBothReadings) {
  chat::GiftPaneModel pane;
  pane.Add(GiftItemText(u"A", u"Box5"));
  pane.Add(GiftItemText(u"B", u"花", 3));
  // "A 送给主播 Box5" is gift "Box5" shown once, or gift "Bo" shown five times.
  auto hit = pane.FindGiftItem(GiftItemKey(u"A", u"Box5"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->index, 0u);
  EXPECT_EQ(hit->count, 1);
  hit = pane.FindGiftItem(GiftItemKey(u"A", u"Bo"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->count, 5);
  // "Box" fits neither reading: it is neither the whole name nor the name before an "x" and
  // digits.
  EXPECT_FALSE(pane.FindGiftItem(GiftItemKey(u"A", u"Box")));
  // The same ambiguity in reverse: "花x3" as a whole gift name is found with count 1.
  hit = pane.FindGiftItem(GiftItemKey(u"B", u"花x3"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->count, 1);

  // Removing the item drops both readings, and B's item moves up to index 0.
  ASSERT_TRUE(pane.RemoveAt(0));
  EXPECT_FALSE(pane.FindGiftItem(GiftItemKey(u"A", u"Box5")));
  EXPECT_FALSE(pane.FindGiftItem(GiftItemKey(u"A", u"Bo")));
  EXPECT_EQ(pane.FindGiftItem(GiftItemKey(u"B", u"花"))->index, 0u);
}

TEST(GiftPaneModel, RemovalKeepsTheIndexInStep) {
  chat::GiftPaneModel pane;
  pane.Add(chat::GiftPanePlaceholderText());
  // Senders "U0a".."U9e", one item each, counts 2..51.
  for (int i = 0; i < 50; ++i) {
    // For i = 2 the sender is "U2a". Item i sits at index i + 1 behind the placeholder and has
    // count i + 2.
    const std::u16string sender = {u'U', static_cast<char16_t>(u'0' + i % 10), static_cast<char16_t>(u'a' + i / 10)};
    pane.Add(GiftItemText(sender, u"花", i + 2));
  }
  // Index 3 is i = 2, so "U2a" goes.
  ASSERT_TRUE(pane.RemoveAt(3));
  EXPECT_FALSE(pane.RemoveAt(-1));
  // After the removal 50 items remain, so 50 is one past the end and is refused like -1.
  EXPECT_FALSE(pane.RemoveAt(50));
  EXPECT_EQ(pane.Count(), 50u);
  // Item "U2a" (i = 2) was at index 3 and is gone; "U3a" moved up to 3.
  EXPECT_FALSE(pane.FindGiftItem(GiftItemKey(u"U2a", u"花")));
  auto hit = pane.FindGiftItem(GiftItemKey(u"U3a", u"花"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->index, 3u);
  // "U3a" is i = 3, with count 3 + 2 = 5.
  EXPECT_EQ(pane.ItemText(3), GiftItemText(u"U3a", u"花", 5));
  hit = pane.FindGiftItem(GiftItemKey(u"U9e", u"花"));
  ASSERT_TRUE(hit);
  // "U9e" (i = 49) was at index 50 and moved up by one.
  EXPECT_EQ(hit->index, 49u);

  // A re-added key is found at its new place.
  pane.RemoveAt(static_cast<int64_t>(hit->index));
  // After the removal 49 items remain, so the re-added item lands at 49 with its new count.
  pane.Add(GiftItemText(u"U9e", u"花", 100));
  hit = pane.FindGiftItem(GiftItemKey(u"U9e", u"花"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->index, 49u);
  EXPECT_EQ(hit->count, 100);
}

TEST(GiftPaneModel, DuplicateKeysResolveToTheTopmostItem) {
  chat::GiftPaneModel pane;
  pane.Add(GiftItemText(u"A", u"花", 2));
  pane.Add(GiftItemText(u"A", u"花", 7));
  // Of two items with the same key, the upper one (index 0) is found.
  EXPECT_EQ(pane.FindGiftItem(GiftItemKey(u"A", u"花"))->count, 2);
  pane.RemoveAt(0);
  EXPECT_EQ(pane.FindGiftItem(GiftItemKey(u"A", u"花"))->count, 7);
  EXPECT_EQ(pane.FindGiftItem(GiftItemKey(u"A", u"花"))->index, 0u);
}

// A raid of new senders: the pane keeps the placeholder and the newest kMaxGiftItems
// gift items; a merge replaces a sender's item at the bottom in one step, and the index
// follows the items that go.
TEST(GiftPaneModel, ReplaceMergesInOneStepAndTheOldestItemsGoBeyondTheCap) {
  chat::GiftPaneModel pane;
  pane.Add(chat::GiftPanePlaceholderText());
  const size_t cap = chat::GiftPaneModel::kMaxGiftItems;
  const auto sender = [](size_t i) { return u"U" + win::Utf8ToUtf16(std::to_string(i)); };
  // Replace with no index appends. Senders 0..cap+49 overflow the cap by 50, so senders 0..49 drop
  // off below the placeholder.
  for (size_t i = 0; i < cap + 50; ++i) pane.Replace(std::nullopt, GiftItemText(sender(i), u"花", 2));
  ASSERT_EQ(pane.Count(), cap + 1);
  EXPECT_EQ(pane.ItemText(0), chat::GiftPanePlaceholderText());
  EXPECT_EQ(pane.ItemText(1), GiftItemText(sender(50), u"花", 2));
  EXPECT_FALSE(pane.FindGiftItem(GiftItemKey(sender(49), u"花")));

  const auto hit = pane.FindGiftItem(GiftItemKey(sender(60), u"花"));
  ASSERT_TRUE(hit);
  // Sender 60 sits at 1 + (60 - 50) = 11.
  EXPECT_EQ(hit->index, 11u);
  // Replacing index 11 removes that item and appends the new text at the bottom. The count stays
  // cap + 1 and the items below 11 move up one.
  pane.Replace(hit->index, GiftItemText(sender(60), u"花", 5));
  EXPECT_EQ(pane.Count(), cap + 1);
  EXPECT_EQ(pane.ItemText(cap), GiftItemText(sender(60), u"花", 5));
  EXPECT_EQ(pane.ItemText(11), GiftItemText(sender(61), u"花", 2));
  EXPECT_EQ(pane.FindGiftItem(GiftItemKey(sender(60), u"花"))->index, cap);
  EXPECT_EQ(pane.FindGiftItem(GiftItemKey(sender(61), u"花"))->index, 11u);
}

}  // namespace
