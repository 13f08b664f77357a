#include "qrtvassit/chat/chat_history.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// Lines [first, last], each shown before the next comes: a view that keeps up.
void AppendKeepingUp(chattest::ChatWindow& window, int first, int last) {
  for (int i = first; i <= last; ++i) {
    chat::AppendChatLine(window.context(), Line(i));
    window.Settle();
  }
}

// A view that keeps up shows exactly the kept lines: a trim drops the view's oldest
// lines, never empties and refills it.
TEST(ChatHistory, TrimsAtTheLimitAndTheViewDropsExactlyTheTrimmedLines) {
  chattest::ChatWindow window;
  auto& context = window.context();
  AppendKeepingUp(window, 1, 499);
  EXPECT_EQ(window.View(), Lines(1, 499));

  AppendKeepingUp(window, 500, 500);
  EXPECT_EQ(context.history.Size(), 400u);
  EXPECT_EQ(window.View(), Lines(101, 500));

  AppendKeepingUp(window, 501, 599);
  EXPECT_EQ(window.View(), Lines(101, 599));
  AppendKeepingUp(window, 600, 600);
  EXPECT_EQ(window.View(), Lines(201, 600));
  EXPECT_EQ(Texts(context.history.Lines()), Lines(201, 600));
  EXPECT_EQ(window.Refills(), 0);
  EXPECT_EQ(window.Shown(), Lines(1, 600));  // every line once, in order
}

// A window thread that falls more than a screenful behind (held here) shows the newest
// screenful instead of every line; the history still has every line, and the view goes
// on from there, dropping with the trims what it shows of the trimmed lines.
TEST(ChatHistory, AViewMoreThanAScreenfulBehindShowsTheNewestLines) {
  chattest::ChatWindow window;
  auto& context = window.context();
  const int screen = static_cast<int>(chat::ChatViewSync::kScreenful);
  AppendKeepingUp(window, 1, 10);
  std::atomic<bool> held{true};
  window.SetBeforeAppend([&] {
    while (held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  for (int i = 11; i <= 300; ++i) chat::AppendChatLine(context, Line(i));
  held = false;
  EXPECT_EQ(window.View(), Lines(301 - screen, 300));
  EXPECT_EQ(context.history.Size(), 300u);
  std::vector<std::u16string> shown = Lines(1, 10);
  for (const auto& line : Lines(301 - screen, 300)) shown.push_back(line);
  EXPECT_EQ(window.Shown(), shown);

  AppendKeepingUp(window, 301, 520);  // the trim at 500 drops lines 1-100, none shown
  EXPECT_EQ(window.View(), Lines(301 - screen, 520));
  AppendKeepingUp(window, 521, 600);  // ... at 600 lines 101-200 go, and 251-... stay
  EXPECT_EQ(window.View(), Lines(301 - screen, 600));
  AppendKeepingUp(window, 601, 700);  // ... at 700: lines 201-300, shown ones among them
  EXPECT_EQ(window.View(), Lines(301, 700));
}

// What the view lacks, for each way it can stand against the history (numbers of the
// lines it shows, [first, end), against a history holding [100, 550)).
TEST(ChatHistory, UpdateForDropsAndAppendsOrRefillsOnlyWhenTheViewHoldsNothingKept) {
  chat::ChatHistory history;
  for (int i = 0; i < 550; ++i) history.Add(Line(i));  // trims at 500 to 100..499, then 500..549
  ASSERT_EQ(history.AddedCount(), 550u);
  const struct {
    const char* what;
    uint64_t first, end;
    bool replace;
    size_t drop, append;
    uint64_t first_after;
  } cases[] = {
      {"level with the history", 100, 550, false, 0, 0, 100},
      {"behind by lines, no trim since", 100, 500, false, 0, 50, 100},
      {"a trim since: drop its lines, append the new", 0, 450, false, 100, 100, 100},
      {"showing the newest lines of a skip", 300, 500, false, 0, 50, 300},
      {"a skip, then a trim of some of them", 50, 500, false, 50, 50, 100},
      {"the view holds nothing kept", 0, 90, true, 0, 450, 100},
      {"the view's newest line was the last trimmed", 0, 100, true, 0, 450, 100},
      {"a fresh view", 0, 0, true, 0, 450, 100},
  };
  for (const auto& c : cases) {
    const auto update = history.UpdateFor(c.first, c.end);
    EXPECT_EQ(update.replace, c.replace) << c.what;
    EXPECT_EQ(update.drop, c.drop) << c.what;
    EXPECT_EQ(update.lines.size(), c.append) << c.what;
    EXPECT_EQ(update.first, c.first_after) << c.what;
    EXPECT_EQ(update.end, 550u) << c.what;
  }
}

// A notice shown on the window thread while a worker's line is in flight, with the trim
// falling on either side: the view must end equal to the history, every line once.
TEST(ChatHistory, TrimRacingALineInFlightLeavesViewAndHistoryEqual) {
  const struct {
    const char* what;
    int filled;          // lines before the race
    size_t history_at;   // the history size that shows the worker's line is in
  } cases[] = {
      {"the notice trims after the worker's line", 498, 499},
      {"the worker's line trims before the notice", 499, 400},
  };
  for (const auto& c : cases) {
    chattest::ChatWindow window;
    auto& context = window.context();
    AppendKeepingUp(window, 1, c.filled - 1);
    std::thread worker;
    std::atomic<bool> raced{false};
    window.SetBeforeAppend([&] {
      if (raced) return;
      // On the window thread, about to bring the view level: a worker adds its line,
      // then a notice comes from this thread.
      worker = std::thread([&] { chat::AppendChatLine(context, Line(1000)); });
      ASSERT_TRUE(qrtest::WaitUntil([&] { return context.history.Size() == c.history_at; }));
      const std::string notice = "成功连接直播间";
      chat::ShowSystemNotice(context, qrba::kSystemNoticeText, reinterpret_cast<win::LPARAM>(notice.c_str()));
      raced = true;
    });
    chat::AppendChatLine(context, Line(c.filled));
    ASSERT_TRUE(qrtest::WaitUntil([&] { return raced.load(); })) << c.what;
    worker.join();
    const auto history = Texts(context.history.Lines());
    EXPECT_TRUE(qrtest::WaitUntil([&] { return window.View() == history; })) << c.what;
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
  EXPECT_TRUE(qrtest::WaitUntil([&] { return window.View().size() == 1u; }));
}

}  // namespace
