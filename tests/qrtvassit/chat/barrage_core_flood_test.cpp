// A raid end to end: platform-sim floods 20,000 chat bodies of about 2 KB into a core
// whose view takes 2 ms per change, as fast as the socket goes. A slow view loses
// nothing: every body reaches the history (and so the chat log) in order, the
// dispatcher's backlog stays within the byte limit set here, and the view ends with the
// newest lines, having shown what it showed in order and once (a view that falls behind
// skips to the newest screenful instead of drawing every line).
#include "qrtvassit/chat/barrage_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "common/win/text.h"
#include "qrtvassit/chat/markup_text.h"
#include "qrtvassit/shell/run_mode.h"
#include "qrtvassit/shell/settings_store.h"
#include "support/test_env.h"
#include "tests/qrtvassit/chat/core_window.h"
#include "tools/platform-sim/sim_process.h"

using namespace qr;

namespace {

using namespace std::chrono_literals;

// Every change costs the view 2 ms, like a slow chat control.
class SlowView : public chattest::RecordingView {
 public:
  void AppendChatLine(const chat::Markup& line) override {
    std::this_thread::sleep_for(2ms);
    RecordingView::AppendChatLine(line);
  }
  void DropOldestChatLines(size_t count) override {
    std::this_thread::sleep_for(2ms);
    RecordingView::DropOldestChatLines(count);
  }
  void ReplaceChatLines(const std::vector<chat::Markup>& lines) override {
    std::this_thread::sleep_for(2ms);
    RecordingView::ReplaceChatLines(lines);
  }
};

TEST(BarrageCoreFlood, SlowViewLosesNothingAndEndsWithTheNewestLines) {
  constexpr int kBodies = 20000;
  constexpr size_t kByteLimit = 256 * 1024;  // about 128 bodies of this size
  qrtest::ScopedHome home;
  qrtest::TempDir dir;
  const char* argv[] = {"QuorinBarrageTool"};  // standalone: no thanks, no queues
  qrba::RecordStartup(1, argv);
  qrba::InitSettingsFile(home / "QuorinBarrageTool", qrba::kSettingsFileName);
  const std::string pad(2000, 'p');
  qrtest::SimProcess sim({"--scenario-once", "--scenario", qrtest::WriteScenario(dir, {
      R"({"after_ms": 0, "repeat": )" + std::to_string(kBodies) +
      R"(, "rate": 0, "body": {"code":"100001","pad":")" + pad +
      R"(","speak":{"user":{"name":"U","uid":"7"},"barrage":{"msg":"m{n}"}}}})",
  })});
  ASSERT_TRUE(sim.started());

  chat::BarrageCore::Options options;
  options.mode = chat::RunMode::kStandalone;
  options.byte_high_water = kByteLimit;  // the body count limit stays at its default
  chattest::CoreWindow window(options, std::make_unique<SlowView>());
  chat::ChatHistory& history = window.core().context().history;

  // One line for the joined notice, then one per body.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return history.AddedCount() == kBodies + 1u; }, 200s))
      << history.AddedCount();
  const auto kept = history.Lines();
  ASSERT_GE(kept.size(), chat::ChatHistory::kKept);
  for (size_t i = 0; i < kept.size(); ++i) {
    std::u16string expected = u"Um";
    expected += win::Utf8ToUtf16(std::to_string(kBodies - kept.size() + i));
    ASSERT_EQ(chat::MarkupPlainText(kept[i].text()), expected) << i;
  }
  // The bound: never more queued than the byte limit plus the one body that crossed it.
  const size_t body_size = std::string(R"({"code":"100001","pad":"")").size() + pad.size() + 80;
  EXPECT_LE(window.core().PeakPendingBytes(), kByteLimit + body_size);
  EXPECT_LT(window.core().PeakPendingBodies(), kByteLimit / pad.size() + 2);

  // The view ends with a run of the kept lines that ends with the newest.
  std::vector<std::u16string> kept_texts;
  for (const auto& line : kept) kept_texts.push_back(line.text());
  ASSERT_TRUE(qrtest::WaitUntil([&] {
    const auto view = window.view().View();
    return !view.empty() && view.size() <= kept_texts.size() &&
           std::equal(view.begin(), view.end(), kept_texts.end() - static_cast<std::ptrdiff_t>(view.size()));
  }, 60s));
  // What it showed came in arrival order, each line once.
  long previous = -1;
  for (const auto& line : window.view().Shown()) {
    const std::u16string plain = chat::MarkupPlainText(line);
    if (plain.rfind(u"Um", 0) != 0) continue;  // the joined notice
    const long n = std::stol(win::Utf16ToUtf8(plain.substr(2)));
    ASSERT_GT(n, previous);
    previous = n;
  }
  EXPECT_EQ(previous, kBodies - 1);
}

}  // namespace
