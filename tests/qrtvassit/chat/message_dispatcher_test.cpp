#include "qrtvassit/chat/message_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/win/text.h"
#include "qrtvassit/chat/markup_text.h"
#include "qrtvassit/chat/message_codes.h"
#include "qrtvassit/push/barrage_messages.h"
#include "support/test_env.h"
#include "tests/qrtvassit/chat/chat_window.h"

using namespace qr;

namespace {

std::string SpeakBody(int i) {
  return R"({"code":"100001","speak":{"user":{"name":"U","uid":"7"},"barrage":{"msg":"m)" +
         std::to_string(i) + R"("}}})";
}

// The message text at the end of a speak line: "...">m<i></font1>".
std::u16string MessageOf(const std::u16string& line) {
  const size_t end = line.rfind(u"</font1>");
  const size_t begin = line.rfind(u'>', end);
  return line.substr(begin + 1, end - begin - 1);
}

// Sends `count` bodies with 1324 from a thread of its own, like the push worker.
void PushBodies(win::HWND window, int first, int count) {
  std::thread push([&] {
    for (int i = first; i < first + count; ++i) {
      const std::string body = SpeakBody(i);
      win::SendMessage(window, qrba::kMsgPushBody, 0, reinterpret_cast<win::LPARAM>(body.c_str()));
    }
  });
  push.join();
}

TEST(MessageDispatcher, BodiesReachTheWindowInArrivalOrder) {
  chattest::ChatWindow window;
  window.StartDispatcher();
  PushBodies(window.hwnd(), 0, 1000);
  // The view ends with the newest line, showing a run of the newest 400 (trimmed at
  // 500, 600, ... 1000) without gaps.
  ASSERT_TRUE(qrtest::WaitUntil([&] {
    const auto view = window.View();
    return !view.empty() && MessageOf(view.back()) == u"m999";
  }));
  const auto view = window.View();
  ASSERT_LE(view.size(), 400u);
  for (size_t i = 0; i < view.size(); ++i)
    EXPECT_EQ(MessageOf(view[i]), u"m" + win::Utf8ToUtf16(std::to_string(1000 - view.size() + i)));
  // A window thread that falls behind shows the newest lines and skips the rest; what
  // it shows comes in arrival order, each line once.
  const auto shown = window.Shown();
  int previous = -1;
  for (const auto& line : shown) {
    const int n = std::stoi(win::Utf16ToUtf8(MessageOf(line).substr(1)));
    ASSERT_GT(n, previous);
    previous = n;
  }
}

TEST(MessageDispatcher, HandOffNeverWaitsAndTheGateHoldsThePushWorkerBack) {
  chattest::ChatWindow window;
  auto& dispatcher = window.StartDispatcher(/*high_water=*/5);
  // Hold the worker: it waits for the dispatcher lock while bodies keep arriving.
  std::unique_lock<std::mutex> held(window.context().dispatcher_lock);
  PushBodies(window.hwnd(), 0, 20);  // returns although nothing was dispatched
  ASSERT_TRUE(qrtest::WaitUntil([&] { return dispatcher.Pending() == 19u; }));
  EXPECT_TRUE(window.View().empty());
  EXPECT_FALSE(dispatcher.gate().WaitBelowHighWater(std::chrono::milliseconds(20)));

  std::atomic<bool> passed{false};
  std::thread push([&] {
    passed = dispatcher.gate().WaitBelowHighWater();
  });
  held.unlock();
  push.join();
  EXPECT_TRUE(passed);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.Shown().size() == 20u; }));
  EXPECT_EQ(MessageOf(window.Shown().back()), u"m19");
}

// "sender|gift" -> count of each gift pane item; a key shown twice counts as -1.
std::map<std::string, int64_t> PaneSums(chat::ChatContext& context) {
  std::map<std::string, int64_t> sums;
  for (const auto& item : context.gift_pane.Items()) {
    const std::string plain = win::Utf16ToUtf8(chat::MarkupPlainText(item.text()));
    const std::string head = " 送给主播 ";
    const size_t at = plain.find(head);
    if (at == std::string::npos) continue;
    const size_t x = plain.rfind('x');
    const std::string key = plain.substr(0, at) + "|" + plain.substr(at + head.size(), x - at - head.size());
    sums[key] = sums.count(key) ? -1 : std::stoll(plain.substr(x + 1));
  }
  return sums;
}

// Bodies through the hand-off while the window thread appends notices of its own:
// nothing lost, one pane item and one ledger row per sender and gift with the full sum.
TEST(MessageDispatcher, FloodOfChatAndGiftsBesideWindowNotices) {
  qrtest::TempDir dir;
  chattest::ChatWindow window;
  auto& context = window.context();
  ASSERT_TRUE(context.ledger.Open(dir / "BarrageThink.data"));
  context.thanks_on = true;
  auto& dispatcher = window.StartDispatcher(/*high_water=*/8);

  const char* const senders[] = {"A", "B", "C"};
  const char* const gifts[] = {"花", "玫瑰"};
  std::map<std::string, int64_t> sums;
  std::vector<std::string> bodies;
  for (int i = 0; i < 300; ++i) {
    bodies.push_back(SpeakBody(i));
    const std::string sender = senders[i % 3];
    const std::string gift = gifts[(i / 3) % 2];
    const int count = 1 + i % 4;
    sums[sender + "|" + gift] += count;
    bodies.push_back(R"({"code":"300001","gift":{"user":{"name":")" + sender + R"("},"gift":{"send_count":")" +
                     std::to_string(count) + R"(","name":")" + gift + R"("}}})");
  }
  std::thread push([&] {
    for (const auto& body : bodies) {
      if (!dispatcher.gate().WaitBelowHighWater(std::chrono::seconds(10))) return;
      win::SendMessage(window.hwnd(), qrba::kMsgPushBody, 0, reinterpret_cast<win::LPARAM>(body.c_str()));
    }
  });
  const std::string notice = "成功连接直播间";
  for (int i = 0; i < 100; ++i) {
    win::SendMessage(window.hwnd(), qrba::kMsgSystemNotice, 2, reinterpret_cast<win::LPARAM>(notice.c_str()));
  }
  push.join();
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.ShownCount() == 700u; }));
  // The pane item of the last gift follows its line.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return PaneSums(context) == sums; }));
  for (const auto& [key, sum] : sums) {
    std::string pending;
    const size_t bar = key.find('|');
    ASSERT_TRUE(context.ledger.LookupPendingCount(key.substr(0, bar), key.substr(bar + 1), pending));
    EXPECT_EQ(pending, std::to_string(sum)) << key;
  }
}

TEST(BackPressureGate, ShutAboveEitherLimit) {
  const struct {
    size_t items;
    size_t bytes;
    bool open;
  } cases[] = {
      {10, 1000, true}, {11, 0, false}, {0, 1001, false}, {5, 999, true}, {11, 1001, false},
  };
  for (const auto& c : cases) {
    chat::BackPressureGate gate(/*high_water=*/10, /*byte_limit=*/1000);
    gate.SetLevel(c.items, c.bytes);
    EXPECT_EQ(gate.WaitBelowHighWater(std::chrono::milliseconds(0)), c.open) << c.items << " " << c.bytes;
  }
}

TEST(BackPressureGate, AWaiterGivesUpWhenWokenWithItsStopSetAndPassesWhenTheBytesDrain) {
  chat::BackPressureGate gate(10, 1000);
  gate.SetLevel(1, 5000);
  std::atomic<bool> stop{false};
  std::atomic<int> stopped_result{-1};
  std::atomic<int> drained_result{-1};
  std::thread stopped([&] { stopped_result = gate.WaitBelowHighWater([&] { return stop.load(); }) ? 1 : 0; });
  std::thread drained([&] { drained_result = gate.WaitBelowHighWater([] { return false; }) ? 1 : 0; });
  ASSERT_TRUE(qrtest::WaitUntil([&] { return gate.WaitsCount() == 2u; }));
  stop = true;
  gate.Wake();
  stopped.join();
  EXPECT_EQ(stopped_result, 0);
  EXPECT_EQ(drained_result, -1);  // still waiting: its stop is not set
  gate.SetLevel(1, 1000);
  drained.join();
  EXPECT_EQ(drained_result, 1);
}

TEST(MessageDispatcher, AFewHugeBodiesShutTheGate) {
  chattest::ChatWindow window;
  auto& dispatcher = window.StartDispatcher(/*high_water=*/20000, /*byte_limit=*/64 * 1024);
  std::unique_lock<std::mutex> held(window.context().dispatcher_lock);
  const std::string body = R"({"code":"100001","speak":{"user":{"name":"U"},"barrage":{"msg":")" +
                           std::string(40 * 1024, 'p') + R"("}}})";
  for (int i = 0; i < 3; ++i) qrba::PushBodyMessage::Send(window.hwnd(), 0, body);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return dispatcher.Pending() == 2u; }));  // one taken
  EXPECT_FALSE(dispatcher.gate().WaitBelowHighWater(std::chrono::milliseconds(20)));
  held.unlock();
  EXPECT_TRUE(dispatcher.gate().WaitBelowHighWater(std::chrono::seconds(10)));
  EXPECT_LE(dispatcher.PeakPendingBytes(), 3 * body.size());
}

TEST(MessageDispatcher, StopReleasesGateWaitersAndDropsTheBacklog) {
  chattest::ChatWindow window;
  auto& dispatcher = window.StartDispatcher(/*high_water=*/1);
  std::unique_lock<std::mutex> held(window.context().dispatcher_lock);
  PushBodies(window.hwnd(), 0, 5);
  std::atomic<int> result{-1};
  std::thread push([&] { result = dispatcher.gate().WaitBelowHighWater() ? 1 : 0; });
  ASSERT_TRUE(qrtest::WaitUntil([&] { return dispatcher.Pending() == 4u; }));
  std::thread stop([&] { dispatcher.Stop(); });
  push.join();
  EXPECT_EQ(result, 0);
  held.unlock();
  stop.join();
  EXPECT_EQ(dispatcher.Pending(), 0u);
  EXPECT_LE(window.View().size(), 1u);  // at most the body the worker had taken
}

}  // namespace
