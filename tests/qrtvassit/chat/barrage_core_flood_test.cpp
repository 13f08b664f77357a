// Back-pressure end to end: platform-sim floods 50,000 chat bodies of about 2 KB into a
// core whose view takes 5 ms per line. The push worker must wait instead of queueing:
// the dispatcher's backlog stays within the byte limit set here, and every body is shown
// once, in order. (Takes about five minutes: 50,000 lines at 5 ms.)
#include "qrtvassit/chat/barrage_core.h"

#include <gtest/gtest.h>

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

// Every line change costs the view 5 ms, like a slow chat control.
class SlowView : public chattest::RecordingView {
 public:
  void AppendChatLine(const chat::Markup& line) override {
    std::this_thread::sleep_for(5ms);
    RecordingView::AppendChatLine(line);
  }
  void ReplaceChatLines(const std::vector<chat::Markup>& lines) override {
    std::this_thread::sleep_for(5ms);
    RecordingView::ReplaceChatLines(lines);
  }
};

TEST(BarrageCoreFlood, SlowViewMakesThePushWorkerWaitAndShowsEveryBodyOnceInOrder) {
  constexpr int kBodies = 50000;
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

  // One line for the joined notice, then one per body.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.view().ShownCount() == kBodies + 1u; }, 600s))
      << window.view().ShownCount();
  const auto shown = window.view().Shown();
  for (int n = 0; n < kBodies; ++n) {
    const std::u16string plain = chat::MarkupPlainText(shown[static_cast<size_t>(n) + 1]);
    std::u16string expected = u"Um";
    expected += win::Utf8ToUtf16(std::to_string(n));
    ASSERT_EQ(plain, expected) << n;
  }
  // The bound: never more queued than the byte limit plus the one body that crossed it.
  const size_t body_size = std::string(R"({"code":"100001","pad":"")").size() + pad.size() + 80;
  EXPECT_LE(window.core().PeakPendingBytes(), kByteLimit + body_size);
  EXPECT_LT(window.core().PeakPendingBodies(), kByteLimit / pad.size() + 2);
  EXPECT_GT(window.core().counters().gate_waits, 0u);
  EXPECT_EQ(window.view().View().size(), window.core().context().history.Size());
}

}  // namespace
