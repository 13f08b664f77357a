// The dispatcher hands every finished line to the line observer as parts, in the order
// the chat view shows them: sender, role, tags, text with emoticons, colours, and for
// gifts the running count the gift pane shows.
#include <gtest/gtest.h>

#include <mutex>

#include "common/win/text.h"
#include "qrtvassit/chat/dispatch.h"
#include "qrtvassit/chat/line_observer.h"
#include "tests/qrtvassit/chat/chat_window.h"

using namespace qr;

namespace {

using Kind = chat::StructuredLine::Kind;

// Collects every line the dispatcher hands over, under a mutex, so the test's reads never race the
// dispatcher's calls to OnLine.
class Recorder : public chat::LineObserver {
 public:
  void OnLine(chat::StructuredLine line) noexcept override {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.push_back(std::move(line));
  }
  // Returns a copy taken under the lock, so the caller can inspect it while more lines may still
  // arrive.
  std::vector<chat::StructuredLine> lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }

 private:
  std::mutex lock_;
  std::vector<chat::StructuredLine> lines_;
};

// Concatenates the runs' texts and drops their emoticon codes, so that a notice can be compared as
// one string.
std::u16string Joined(const std::vector<chat::TextRun>& runs) {
  std::u16string text;
  for (const auto& run : runs) text += run.text;
  return text;
}

class LineObserverTest : public ::testing::Test {
 protected:
  // Attaches the recorder as the context's observer and marks the gift pane attached, both before
  // any body is dispatched.
  LineObserverTest() {
    window_.context().line_observer = recorder_;
    window_.context().gift_pane_attached = true;
  }
  // Runs each body through the same dispatch path the window uses, in order. It returns everything
  // recorded so far, including lines from earlier calls.
  std::vector<chat::StructuredLine> Dispatch(const std::vector<std::string>& bodies) {
    for (const auto& body : bodies) chat::DispatchMessageBody(window_.context(), body);
    return recorder_->lines();
  }

  // Held by shared_ptr because the context's line_observer is assigned from it.
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  chattest::ChatWindow window_{chat::RunMode::kStandalone};
};

// Three bodies: a room owner who is a guard at level 3, a sender with uid 15188166, and a sender
// whose text is empty.
TEST_F(LineObserverTest, ChatLinesCarryTheirPartsAndEmoticons) {
  const auto lines = Dispatch({
      R"({"code":"100001","speak":{"user":{"name":"甲","uid":"7","level":"3"},
          "extend":{"is_zb":"1","is_guard":"1"},"barrage":{"msg":"hi[f:0]<b>[f:104]"}}})",
      R"({"code":"100001","speak":{"user":{"name":"S","uid":"15188166"},"barrage":{"msg":"stop"}}})",
      R"({"code":"100001","speak":{"user":{"name":"A"},"barrage":{"msg":""}}})",
  });
  // The empty "msg" in the third body yields no line, so three bodies give two lines.
  ASSERT_EQ(lines.size(), 2u) << "an empty chat text shows nothing, here as in the window";
  const auto& owner = lines[0];
  EXPECT_EQ(owner.kind, Kind::kChat);
  EXPECT_EQ(owner.name, u"甲");
  // "is_zb":"1" gives the owner role; "is_guard":"1" and "level":"3" give the two tags, guard
  // first.
  EXPECT_EQ(owner.role, u"[房主]");
  EXPECT_EQ(owner.tags, (std::vector<std::u16string>{u"[守护骑士]", u"[Lv3级]"}));
  // "hi[f:0]<b>[f:104]" splits into three runs: "hi", emoticon 0 shown as "[微笑]", and the rest as
  // plain text, where "[f:104]" stays text.
  ASSERT_EQ(owner.text.size(), 3u);
  EXPECT_EQ(owner.text[0].text, u"hi");
  EXPECT_EQ(owner.text[1].text, u"[微笑]");
  EXPECT_EQ(owner.text[1].emoticon, 0);
  EXPECT_EQ(owner.text[2].text, u"<b>[f:104]") << "kept as text, never markup";
  EXPECT_EQ(owner.name_colour, u"#b82525") << "the room owner's name is red";
  EXPECT_EQ(owner.text_colour, u"#fdfdfd");
  // The second sender has no extend block; its uid alone gives the "[超管]" role and the red text
  // colour.
  EXPECT_EQ(lines[1].role, u"[超管]");
  EXPECT_EQ(lines[1].text_colour, u"#b82525");
}

TEST_F(LineObserverTest, GiftsCarryTheGiftPanesRunningCountAndNoticesFollowInViewOrder) {
  // Builds a gift body; `extra` is spliced in before the "gift" object, which is how the third
  // gift gets its upgrade block.
  const auto gift = [](const char* count, const char* extra) {
    return std::string(R"({"code":"300001","gift":{"user":{"name":"丙","uid":"8"},)") + extra +
           R"("gift":{"name":"荧光棒","send_count":")" + count + R"("}}})";
  };
  // Five bodies give six lines, because the third gift's upgrade block adds a notice right after
  // that gift.
  const auto lines = Dispatch({
      gift("1", ""),
      gift("2", ""),
      gift("3", R"("upgrade":{"platform":{"level":"9"}},)"),
      R"({"code":"900001","system":{"user":{"name":"X"},"system":{"type":"102"}}})",
      R"({"code":"400001","join":{"user":{"name":"Y","uid":"9","level":"2"}}})",
  });
  std::string kinds;
  // Each line's kind number and name, printed only if the count check fails.
  for (const auto& line : lines) kinds += std::to_string(static_cast<int>(line.kind)) + win::Utf16ToUtf8(line.name) + " ";
  ASSERT_EQ(lines.size(), 6u) << kinds;
  EXPECT_EQ(lines[0].kind, Kind::kGift);
  EXPECT_EQ(lines[0].gift, u"荧光棒");
  // Running totals for send counts 1, 2 and 3: the first is 0 because a lone first gift shows no
  // count, the second is 1+2=3 and the third is 3+3=6.
  EXPECT_EQ(lines[0].count, 1);
  EXPECT_EQ(lines[0].total, 0) << "a first single gift shows no count in the pane";
  EXPECT_EQ(lines[1].total, 3);
  EXPECT_EQ(lines[2].count, 3);
  EXPECT_EQ(lines[2].total, 6);
  EXPECT_EQ(lines[3].kind, Kind::kNotice);
  EXPECT_EQ(lines[3].prefix, u"动态：");
  // The upgrade notice names the gift's sender and the level from "upgrade.platform.level".
  EXPECT_EQ(Joined(lines[3].text), u"恭喜丙升级到Lv9");
  // The system body of type 102 becomes a notice about X.
  EXPECT_EQ(Joined(lines[4].text), u"X已被禁言");
  EXPECT_EQ(lines[5].kind, Kind::kWelcome);
  EXPECT_EQ(lines[5].name, u"Y");
  EXPECT_EQ(lines[5].tags, (std::vector<std::u16string>{u"[Lv2级]"}));
  // The window shows the same lines in the same order.
  EXPECT_EQ(window_.Shown().size(), lines.size());
}

// Clearing the observer must not change what the window shows; the recorder stays empty.
TEST_F(LineObserverTest, WithoutAnObserverTheWindowStillShowsEverything) {
  window_.context().line_observer = nullptr;
  Dispatch({R"({"code":"100001","speak":{"user":{"name":"A"},"barrage":{"msg":"x"}}})"});
  EXPECT_TRUE(recorder_->lines().empty());
  EXPECT_EQ(window_.Shown().size(), 1u);
}

}  // namespace
