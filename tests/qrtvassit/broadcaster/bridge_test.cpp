// The bridge as the broadcaster program meets it: the status line, the writer's hand-over
// of lines, the live-status refresh, stuck events and the readiness check.
#include <gtest/gtest.h>

#include <atomic>

#include "common/win/message_loop.h"
#include "common/win/named_event.h"
#include "qrtvassit/broadcaster/broadcaster_bridge.h"
#include "qrtvassit/broadcaster/broadcaster_window.h"
#include "qrtvassit/broadcaster/live_status.h"
#include "qrtvassit/push/barrage_messages.h"
#include "support/test_env.h"

using namespace qr;
using broadcaster::CShareBlock;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

class BridgeTest : public ::testing::Test {
 protected:
  // Each call makes a new embedded-mode context on the fixture's default room, so tests do not
  // share queues.
  std::shared_ptr<chat::ChatContext> Context() {
    return std::make_shared<chat::ChatContext>(chat::RunMode::kEmbedded, room_);
  }
  qrtest::ScopedHome home_;
  net::RoomInfo room_;
};

TEST(LiveStatus, FrameLossTextsAndTheWarning) {
  struct Case {
    const char16_t* written;  // by the broadcaster program, prefix included
    const char16_t* shown;
    double rate;
    bool warning;
  } cases[] = {
      {u"xxxxx3(12.50%)", u"3(12.50%)", 12.5, true},
      {u"xxxxx0(9.99%)", u"0(9.99%)", 9.99, false},
      {u"xxxxx7(10%)", u"7(10%)", 10.0, true},
      {u"丢帧率: 5(abc%)", u"5(abc%)", 0, false},
      {u"xxxxx3(inf%)", u"3(inf%)", 0, false},
      {u"xxxxx3(1e3%)", u"3(1e3%)", 0, false},
      {u"xxxxx3(12.5abc%)", u"3(12.5abc%)", 0, false},
      {u"xxxxx5%(20)", u"5%(20)", 0, false},  // "%" before "(": nothing between
      {u"xxxxx()", u"()", 0, false},
      {u"xxx", u"", 0, false},
  };
  // The live-info list holds viewers, live state, the frame-loss text, then an unused entry. The
  // shown frame-loss text drops the first five characters of what was written: "xxxxx3(12.50%)"
  // becomes "3(12.50%)", and the three-character "xxx" leaves nothing. The rate is the number
  // between "(" and "%". Any non-finite value, exponent form or trailing letters give 0, and the
  // warning starts at 10%.
  for (const Case& c : cases) {
    const auto texts = broadcaster::TextsFromLiveInfo({u"9", u"直播中", c.written, u""});
    EXPECT_EQ(texts.frame_loss, c.shown) << testing::PrintToString(std::u16string(c.written));
    EXPECT_DOUBLE_EQ(broadcaster::FrameLossRate(texts.frame_loss), c.rate);
    EXPECT_EQ(broadcaster::IsFrameLossHigh(texts.frame_loss), c.warning);
  }
}

TEST_F(BridgeTest, StartsWithTheNotLiveStatusLineAndEmptyQueues) {
  auto context = Context();
  context->chat_queue.Enqueue(chat::MakeChatRecord(u"left from before", u"#fdfdfd"));
  // Building the bridge empties the chat queue of what was left from before and opens the shared
  // block with the initial not-live status line.
  broadcaster::BroadcasterBridge bridge(context);
  EXPECT_TRUE(bridge.block_open());
  EXPECT_EQ(context->chat_queue.Size(), 0u);

  CShareBlock peer;
  // The peer opens the same named block the bridge set up and reads the line written there.
  ASSERT_TRUE(peer.Open(broadcaster::kDMShareData, false));
  auto status = peer.ReadStatusLine();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text, u"[直播状态:未直播 观众:0 丢帧:0]");
  EXPECT_EQ(status->colour, 0xFF818685u);
}

TEST_F(BridgeTest, RefreshReadsTheBroadcasterAndWritesTheStatusLineOnlyWhenItRuns) {
  CShareBlock dm;
  ASSERT_TRUE(dm.Open(broadcaster::kDMShareData, true));
  dm.WriteStatusLine(broadcaster::InitialStatusLineRecord());

  // With no live-info block, the refresh gives the not-live texts and leaves the status line as it
  // was.
  EXPECT_EQ(broadcaster::RefreshLiveStatus(dm), broadcaster::NotLiveTexts());
  EXPECT_EQ(dm.ReadStatusLine()->text, broadcaster::kInitialStatusLine);  // nothing written

  CShareBlock live;
  ASSERT_TRUE(live.Open(broadcaster::kLiveInfoShareData, true));
  // This is written in the order viewers, state, frame loss and unused. The texts come back as
  // state, viewers and the frame loss shorn of its prefix, and the status line keeps its colour.
  live.WriteLiveInfo({u"42", u"直播中", u"xxxxx3(12.50%)", u"unused"});
  const auto texts = broadcaster::RefreshLiveStatus(dm);
  EXPECT_EQ(texts, (broadcaster::LiveStatusTexts{u"直播中", u"42", u"3(12.50%)"}));
  const auto status = dm.ReadStatusLine();
  EXPECT_EQ(status->text, u"[直播状态:直播中 观众:42 丢帧:3(12.50%)]");
  EXPECT_EQ(status->colour, 0xFF818685u);
}

// A broadcaster program that takes chat lines and never gift lines.
TEST_F(BridgeTest, ChatLinesFlowOneAtATimeInOrderWhileUntakenGiftLinesPileUp) {
  auto context = Context();
  // The options are given explicitly so the polling is quick while the block wait stays at its
  // default.
  broadcaster::BroadcasterBridge bridge(context, {milliseconds(5), milliseconds(500), CShareBlock::kEventWait});
  CShareBlock peer;
  ASSERT_TRUE(peer.Open(broadcaster::kDMShareData, false));
  ASSERT_TRUE(bridge.StartWriter());

  constexpr int kLines = 40;
  // Three gift lines, "gift a", "gift b" and "gift c", are queued before any chat line.
  for (int i = 0; i < 3; ++i) context->gift_queue.Enqueue(chat::MakeGiftRecord(u"gift " + std::u16string(1, u'a' + i), u"#ff9900"));
  const auto line = [](int i) {
    std::u16string text = u"line ";
    // The digits of i are ASCII, so each char widens unchanged to a UTF-16 unit.
    for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
    return text;
  };
  for (int i = 0; i < kLines; ++i) context->chat_queue.Enqueue(chat::MakeChatRecord(line(i), u"#fdfdfd"));
  std::vector<std::u16string> taken;
  ASSERT_TRUE(qrtest::WaitUntil([&] {
    // Each poll takes at most one waiting line, so the writer must hand lines over one at a time
    // for all 40 to arrive in order.
    if (auto line = peer.TakeChatLine()) taken.push_back(line->text);
    return taken.size() == kLines;
  }));
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(taken[i], line(i));
  EXPECT_TRUE(qrtest::WaitUntil([&] { return context->chat_queue.Size() == 0; }));

  // Only the first gift line was handed over; the rest wait, in order.
  EXPECT_EQ(context->gift_queue.Size(), 2u);
  EXPECT_EQ(context->gift_queue.Front()->record.gift_text, u"gift b");
  EXPECT_TRUE(bridge.StopWriter());
  // The handed-over gift line stays readable in the block after the writer has stopped.
  EXPECT_EQ(peer.TakeGiftLine()->text, u"gift a");
}

TEST_F(BridgeTest, AnEventThatNeverComesDelaysAnOperationButDoesNotStopIt) {
  // The block waits at most 200 ms for an event before going on.
  CShareBlock block(milliseconds(200));
  ASSERT_TRUE(block.Open(broadcaster::kDMShareData, true));
  // A peer that took the write event and stopped.
  auto held = win::NamedEvent::OpenOrCreate("QRDMShareDataWEvent");
  ASSERT_TRUE(held);
  // Resetting the write event leaves the write with nothing to wait for but its time limit.
  held->Reset();
  const auto start = Clock::now();
  EXPECT_TRUE(block.WriteChatLine(chat::MakeChatRecord(u"late", u"#000000")));
  // The write still succeeds, but only after the full 200 ms wait.
  EXPECT_GE(Clock::now() - start, milliseconds(200));
  CShareBlock peer(milliseconds(200));
  ASSERT_TRUE(peer.Open(broadcaster::kDMShareData, false));
  EXPECT_EQ(peer.TakeChatLine()->text, u"late");
}

TEST_F(BridgeTest, TheWriterStopsWithinItsBoundEvenInsideAStuckBlockWait) {
  auto context = Context();
  auto bridge = std::make_unique<broadcaster::BroadcasterBridge>(
      context, broadcaster::DMShareWriter::Options{milliseconds(5), milliseconds(500), milliseconds(1500)});
  auto held = win::NamedEvent::OpenOrCreate("QRDMShareDataWEvent");
  held->Reset();
  context->chat_queue.Enqueue(chat::MakeChatRecord(u"x", u"#000000"));
  ASSERT_TRUE(bridge->StartWriter());
  // After its first refresh the writer goes for the held event.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return bridge->LatestLiveStatus().has_value(); }));
  const auto start = Clock::now();
  bridge->StopWriter();
  EXPECT_LT(Clock::now() - start, milliseconds(400));
  // The interrupted write did not complete, so the chat line is still queued.
  EXPECT_EQ(context->chat_queue.Size(), 1u);
  bridge.reset();  // the thread keeps what it uses and ends by itself
  context.reset();
}

// The readiness answer decides the prompt; the barrage window gets it as 9026.
TEST_F(BridgeTest, ReadinessAnswersGiveTheirPrompts) {
  struct Case {
    win::LRESULT answer;
    bool ready;
    win::WPARAM prompt;  // 0: none
    const char16_t* text;
  } cases[] = {{0, true, 0, u""},
               {1, false, 2, u"你还未完成摄像头设置，是否完成摄像头设置？"},
               {2, false, 2, u"你还未完成摄像头设置，是否完成摄像头设置？"},
               {3, false, 3, u"请先开播"},
               {4, true, 0, u""}};
  // The barrage window runs on its own message-loop thread so that prompts posted to it are
  // handled there. The mutex guards prompts between that thread and the test.
  win::MessageLoopThread thread;
  // These are atomic because the broadcaster window's handler reads answer and counts asked on
  // another thread.
  std::atomic<win::LRESULT> answer{0};
  std::atomic<int> asked{0};
  std::mutex mutex;
  std::vector<std::pair<win::WPARAM, std::u16string>> prompts;
  win::HWND barrage = 0;
  win::HWND broadcaster_window = 0;
  thread.Invoke([&] {
    win::WindowDefinition b;
    b.class_name = "RERozivud";
    b.title = "barrageWindow";
    b.dispatcher = thread.loop();
    b.handler = [&](uint32_t msg, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
      if (msg == qrba::kMsgCoStreamingPrompt) {
        std::lock_guard<std::mutex> guard(mutex);
        // Take extracts the prompt text carried by l, and the prompt kind arrives in w.
        prompts.emplace_back(w, *qrba::PromptMessage::Take(l));
      }
      return 0;
    };
    barrage = win::RegisterWindow(b);
  });
  // No broadcaster program: ready, nothing asked.
  EXPECT_TRUE(broadcaster::CheckBroadcasterReadiness(barrage));
  win::MessageLoopThread other;
  other.Invoke([&] {
    win::WindowDefinition d;
    // Registering a window with the broadcaster's class and title makes the readiness check find
    // it and ask it.
    d.class_name = broadcaster::kBroadcasterClass;
    d.title = broadcaster::kBroadcasterTitle;
    d.dispatcher = other.loop();
    d.handler = [&](uint32_t msg, win::WPARAM, win::LPARAM) -> win::LRESULT {
      if (msg != qrba::kMsgToBroadcasterReadiness) return 0;
      ++asked;
      return answer.load();
    };
    broadcaster_window = win::RegisterWindow(d);
  });
  ASSERT_NE(broadcaster_window, 0u);
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      prompts.clear();
    }
    answer = c.answer;
    const int before = asked;
    EXPECT_EQ(broadcaster::CheckBroadcasterReadiness(barrage), c.ready) << c.answer;
    // Each check sends exactly one readiness query. Answers 0 and 4 count as ready with no prompt,
    // 1 and 2 give prompt 2, and 3 gives prompt 3.
    EXPECT_EQ(asked, before + 1);
    thread.Invoke([] {});  // the posted prompt, if any, has been handled
    std::lock_guard<std::mutex> guard(mutex);
    if (c.prompt == 0) {
      EXPECT_TRUE(prompts.empty()) << c.answer;
    } else {
      ASSERT_EQ(prompts.size(), 1u) << c.answer;
      EXPECT_EQ(prompts[0].first, c.prompt);
      EXPECT_EQ(prompts[0].second, c.text);
    }
  }
  // Each window is unregistered on the thread that registered it.
  other.Invoke([&] { win::UnregisterWindow(broadcaster_window); });
  thread.Invoke([&] { win::UnregisterWindow(barrage); });
}

}  // namespace
