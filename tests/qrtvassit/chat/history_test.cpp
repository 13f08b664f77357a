#include "qrtvassit/chat/chat_history.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/win/text.h"
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/chat/system_notice.h"
#include "qrtvassit/push/barrage_messages.h"
#include "qrtvassit/shell/barrage_log.h"
#include "support/test_env.h"
#include "tests/qrtvassit/chat/chat_window.h"

using namespace qr;

namespace {

chat::Markup Line(int i) { return chat::Font1(12, u"#fdfdfd", u"line " + win::Utf8ToUtf16(std::to_string(i))); }

std::vector<std::u16string> Lines(int first, int last) {
  std::vector<std::u16string> lines;
  for (int i = first; i <= last; ++i) lines.push_back(Line(i).text());
  return lines;
}

std::vector<std::u16string> Texts(const std::vector<chat::Markup>& lines) {
  std::vector<std::u16string> texts;
  for (const auto& line : lines) texts.push_back(line.text());
  return texts;
}

TEST(ChatHistory, TrimsAtTheLimitAndRefillsTheViewWithTheKeptLines) {
  chattest::ChatWindow window;
  auto& context = window.context();
  for (int i = 1; i <= 499; ++i) chat::AppendChatLine(context, Line(i));
  EXPECT_EQ(window.View(), Lines(1, 499));
  EXPECT_EQ(window.Refills(), 0);

  chat::AppendChatLine(context, Line(500));
  EXPECT_EQ(context.history.Size(), 400u);
  EXPECT_EQ(window.View(), Lines(101, 500));
  EXPECT_EQ(window.Refills(), 1);

  for (int i = 501; i <= 599; ++i) chat::AppendChatLine(context, Line(i));
  EXPECT_EQ(window.Refills(), 1);
  EXPECT_EQ(window.View(), Lines(101, 599));
  chat::AppendChatLine(context, Line(600));
  EXPECT_EQ(window.Refills(), 2);
  EXPECT_EQ(window.View(), Lines(201, 600));
  EXPECT_EQ(Texts(context.history.Lines()), Lines(201, 600));
}

// A notice shown on the window thread while a worker's line is in flight, with the trim
// falling on either side: the view must end equal to the history, every line once.
TEST(ChatHistory, TrimRacingALineInFlightLeavesViewAndHistoryEqual) {
  const struct {
    const char* what;
    int filled;          // lines before the race
    size_t history_at;   // the history size that shows the worker's line is in
  } cases[] = {
      {"the notice trims while the worker's line waits", 498, 499},
      {"the worker's line trims while the notice is shown", 499, 400},
  };
  for (const auto& c : cases) {
    chattest::ChatWindow window;
    auto& context = window.context();
    for (int i = 1; i <= c.filled - 1; ++i) chat::AppendChatLine(context, Line(i));
    std::thread worker;
    bool raced = false;
    window.SetBeforeAppend([&] {
      if (raced) return;
      raced = true;
      // On the window thread, while handling the line before: a worker adds its line,
      // whose 6024 now waits behind this one; then a notice comes from this thread.
      worker = std::thread([&] { chat::AppendChatLine(context, Line(1000)); });
      ASSERT_TRUE(qrtest::WaitUntil([&] { return context.history.Size() == c.history_at; }));
      const std::string notice = "成功连接直播间";
      chat::ShowSystemNotice(context, qrba::kSystemNoticeText, reinterpret_cast<win::LPARAM>(notice.c_str()));
    });
    chat::AppendChatLine(context, Line(c.filled));
    worker.join();
    const auto history = Texts(context.history.Lines());
    EXPECT_EQ(window.View(), history) << c.what;
    const auto shown = window.Shown();
    const auto count = [&](const std::u16string& line) { return std::count(shown.begin(), shown.end(), line); };
    EXPECT_EQ(count(Line(1000).text()), 1) << c.what;
    EXPECT_EQ(count(history.back()), 1) << c.what;
  }
}

TEST(ChatHistory, EveryLineGoesToTheChatLog) {
  qrtest::TempDir dir;
  ASSERT_TRUE(qrba::OpenBarrageLog(dir / "chat.log"));
  chattest::ChatWindow window;
  const chat::Markup line = chat::BuildNoticeLine(window.context().Style(), u"动态：", u"X已被禁言");
  chat::AppendChatLine(window.context(), line);
  qrba::CloseBarrageLog();
  const std::string log = qrtest::ReadFileText(dir / "chat.log");
  EXPECT_NE(log.find("]:\r\n" + win::Utf16ToUtf8(line.text()) + "\n"), std::string::npos) << log;
}

TEST(ChatHistory, AppendFromTheWindowThreadDoesNotWaitForItself) {
  chattest::ChatWindow window;
  const std::string text = "成功连接直播间";
  // 1325 runs on the window thread and appends from there.
  EXPECT_EQ(qrba::SystemNoticeMessage::Send(window.hwnd(), qrba::kSystemNoticeText, text), 1);
  EXPECT_EQ(window.View().size(), 1u);
}

}  // namespace
