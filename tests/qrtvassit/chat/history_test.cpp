#include "qrtvassit/chat/chat_history.h"

#include <gtest/gtest.h>

#include "common/win/text.h"
#include "qrtvassit/chat/chat_line.h"
#include "qrtvassit/shell/barrage_log.h"
#include "support/test_env.h"
#include "tests/qrtvassit/chat/chat_window.h"

namespace {

std::u16string Line(int i) { return u"<font1>line " + win::Utf8ToUtf16(std::to_string(i)) + u"</font1>"; }

std::vector<std::u16string> Lines(int first, int last) {
  std::vector<std::u16string> lines;
  for (int i = first; i <= last; ++i) lines.push_back(Line(i));
  return lines;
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
  EXPECT_EQ(context.history.Lines(), Lines(201, 600));
}

TEST(ChatHistory, EveryLineGoesToTheChatLog) {
  qrtest::TempDir dir;
  ASSERT_TRUE(qrba::OpenBarrageLog(dir / "chat.log"));
  chattest::ChatWindow window;
  const std::u16string line = chat::BuildNoticeLine(window.context().Style(), u"动态：", u"X已被禁言");
  chat::AppendChatLine(window.context(), line);
  qrba::CloseBarrageLog();
  const std::string log = qrtest::ReadFileText(dir / "chat.log");
  EXPECT_NE(log.find("]:\r\n" + win::Utf16ToUtf8(line) + "\n"), std::string::npos) << log;
}

TEST(ChatHistory, AppendFromTheWindowThreadDoesNotWaitForItself) {
  chattest::ChatWindow window;
  const std::string text = "成功连接直播间";
  // 1325 runs on the window thread and appends from there.
  EXPECT_EQ(win::SendMessage(window.hwnd(), 1325, 2, reinterpret_cast<win::LPARAM>(text.c_str())), 1);
  EXPECT_EQ(window.View().size(), 1u);
}

}  // namespace
