#include "qrtvassit/chat/message_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/win/text.h"
#include "qrtvassit/chat/message_codes.h"
#include "support/test_env.h"
#include "tests/qrtvassit/chat/chat_window.h"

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
      win::SendMessage(window, chat::kMsgMessageBody, 0, reinterpret_cast<win::LPARAM>(body.c_str()));
    }
  });
  push.join();
}

TEST(MessageDispatcher, BodiesReachTheWindowInArrivalOrder) {
  chattest::ChatWindow window;
  window.StartDispatcher();
  PushBodies(window.hwnd(), 0, 1000);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.Shown().size() == 1000u; }));
  const auto shown = window.Shown();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(MessageOf(shown[i]), u"m" + win::Utf8ToUtf16(std::to_string(i)));
  // Trimmed at 500, 600, ... 1000: the view holds the newest 400.
  EXPECT_EQ(window.Refills(), 6);
  EXPECT_EQ(window.View().size(), 400u);
  EXPECT_EQ(MessageOf(window.View().front()), u"m600");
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
