// The real assistant against the real platform-sim under the X server, its overlay pages
// in Debian's headless Chromium: scenario lines, gifts and co-streaming and PK notices
// reach the pages as text, in order, with their tags and running counts; hostile texts stay text; strangers are
// refused. Screenshots of each page over a checkered background go to
// <build>/screenshots.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/win/profile.h"
#include "tests/qrtvassit/overlay/headless_chromium.h"
#include "tests/qrtvassit/overlay/socket_client.h"
#include "tests/qrtvassit/windows/assistant_harness.h"
#include "tests/tools/platform-sim/sim_process.h"

using namespace qr;
using namespace std::chrono_literals;

namespace {

using overlaytest::HeadlessChromium;

uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::string Speak(const std::string& name, const std::string& text, const std::string& extend = "{}") {
  return R"({"after_ms":120,"body":{"code":"100001","speak":{"user":{"name":")" + name +
         R"(","uid":"7","level":"3"},"extend":)" + extend + R"(,"barrage":{"msg":")" + text + R"("}}}})";
}
// A co-streaming invitation (600001) and the peer's refusal of the streamer's PK (600002):
// both shown as notices.
std::string CoStreamingInvitation(const std::string& name) {
  return R"({"after_ms":120,"body":{"code":"600001","conMic":{"conMic":{"micType":"10000","verifyKey":"k1"},)"
         R"("user":{"uid":"31","name":")" + name + R"("},"channel":{"cid":"4","views":"12"}}}})";
}
constexpr char kPkRefused[] =
    R"({"after_ms":120,"body":{"code":"600002","conMicPK":{"conMic":{"micType":"40001","response":"-1"}}}})";
std::string Gift(const std::string& name, int count) {
  return R"({"after_ms":120,"body":{"code":"300001","gift":{"user":{"name":")" + name +
         R"(","uid":"8","level":"5"},"gift":{"name":"荧光棒","send_count":")" + std::to_string(count) + R"("}}}})";
}

// The JavaScript for the page's lines as text, one per line.
constexpr char kLinesText[] = "Array.from(document.querySelectorAll('#lines .line')).map(e => e.textContent).join('\\n')";

class OverlayE2eTest : public ::testing::Test {
 protected:
  // The assistant in embedded mode with its overlay on a free port; waits until the
  // settings show the port and token it uses.
  void StartAssistant(const std::vector<std::string>& scenario, const std::vector<std::string>& sim_args = {}) {
    const std::string settings = qrtest::SettingsPath(false);
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    port_ = FreePort();
    win::WriteProfileInt(settings, "Overlay", "Port", port_);
    std::vector<std::string> args = {"--scenario", qrtest::WriteScenario(files_, scenario), "--scenario-once"};
    args.insert(args.end(), sim_args.begin(), sim_args.end());
    sim_ = std::make_unique<qrtest::SimProcess>(args);
    ASSERT_TRUE(sim_->started());
    app_ = std::make_unique<qrtest::AssistantProcess>(std::vector<std::string>{"123"});
    barrage_ = qrtest::WaitForAssistantWindow("barrageWindow");
    ASSERT_NE(barrage_, 0u);
    ASSERT_TRUE(qrtest::WaitUntil([&] {
      token_ = win::ReadProfileString(settings, "Overlay", "Token", "");
      return token_.size() == 32 &&
             overlaytest::StatusOf(overlaytest::HttpGet(port_, "/chat?token=" + token_)) == 200;
    }, 20s)) << "no overlay on port " << port_;
  }

  std::string ChatLog() {
    const std::string dir = app_->folder() + "/BarrageLog";
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) return {};
    for (const auto& entry : std::filesystem::directory_iterator(dir)) return qrtest::ReadFileText(entry.path());
    return {};
  }

  std::string Page(const std::string& page, const std::string& query = "") {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + page + "?token=" + token_ + query;
  }

  qrtest::ScopedHome home_;
  qrtest::TempDir files_;
  std::unique_ptr<qrtest::SimProcess> sim_;
  std::unique_ptr<qrtest::AssistantProcess> app_;
  win::HWND barrage_ = 0;
  uint16_t port_ = 0;
  std::string token_;
};

TEST_F(OverlayE2eTest, ChatAndGiftPagesShowTheRoomsLinesAsTextInOrder) {
  StartAssistant({
      Speak("甲", "第一句 first[f:0]", R"({"is_guard":"1"})"),
      Speak("乙", "<img src=x onerror=alert(1)>"),
      Gift("丙", 2),
      Speak("丁", "</script><script>alert(2)</script>"),
      Gift("丙", 3),
      CoStreamingInvitation("戊"),
      kPkRefused,
      Speak("甲", "最后一句 last"),
  });
  ASSERT_TRUE(qrtest::WaitUntil([&] { return ChatLog().find("最后一句 last") != std::string::npos; }, 30s))
      << ChatLog();

  HeadlessChromium chromium;
  ASSERT_TRUE(chromium.ok()) << "headless Chromium did not start";
  ASSERT_TRUE(chromium.Navigate(Page("chat", "&fade=0&size=22")));
  ASSERT_TRUE(chromium.WaitFor(std::string(kLinesText) + ".includes('最后一句 last')"))
      << chromium.Evaluate(kLinesText).value_or(Json::Value()).asString();
  const std::string lines = chromium.Evaluate(kLinesText).value_or(Json::Value()).asString();
  size_t at = 0;
  for (const char* expected : {"甲[守护骑士][Lv3级]第一句 first[微笑]", "乙[Lv3级]<img src=x onerror=alert(1)>",
                               "丙[Lv5级]送给主播2个荧光棒", "丁[Lv3级]</script><script>alert(2)</script>",
                               "丙[Lv5级]送给主播3个荧光棒", "动态：戊向你发起连麦请求，请在连麦请求列表中处理。",
                               "动态：对方拒绝了你的PK", "甲[Lv3级]最后一句 last"}) {
    const size_t found = lines.find(expected, at);
    ASSERT_NE(found, std::string::npos) << expected << " missing or out of order in\n" << lines;
    at = found;
  }
  // Outside text stayed text: no element came from it, no script ran.
  EXPECT_EQ(chromium.Evaluate("document.querySelectorAll('#lines img, #lines script').length")->asInt(), 0);
  EXPECT_EQ(chromium.Evaluate("document.scripts.length")->asInt(), 1);
  EXPECT_FALSE(chromium.DialogOpened());
  EXPECT_EQ(chromium.Evaluate("document.querySelector('#lines .line .tags').style.color")->asString(),
            "rgb(255, 153, 0)");
  EXPECT_EQ(chromium.Evaluate("document.body.style.fontSize")->asString(), "22px");
  EXPECT_FALSE(overlaytest::SaveOverCheckers(chromium.ScreenshotPng(), "overlay_chat_page").empty());

  ASSERT_TRUE(chromium.Navigate(Page("gifts", "&fade=0")));
  ASSERT_TRUE(chromium.WaitFor(std::string(kLinesText) + ".includes('荧光棒x5')"))
      << chromium.Evaluate(kLinesText).value_or(Json::Value()).asString();
  EXPECT_EQ(chromium.Evaluate(kLinesText)->asString(), "丙[Lv5级]送给主播荧光棒x5")
      << "one entry per sender and gift, with the running count";
  EXPECT_FALSE(overlaytest::SaveOverCheckers(chromium.ScreenshotPng(), "overlay_gift_page").empty());
}

TEST_F(OverlayE2eTest, StrangersAreRefused) {
  StartAssistant({Speak("甲", "hello")});
  EXPECT_EQ(overlaytest::StatusOf(overlaytest::HttpGet(port_, "/chat")), 403);
  EXPECT_EQ(overlaytest::StatusOf(overlaytest::HttpGet(port_, "/chat?token=" + std::string(32, '0'))), 403);
  overlaytest::WsClient stream;
  EXPECT_EQ(stream.Open(port_, "/stream/chat"), 403);
  EXPECT_EQ(stream.Open(port_, "/stream/chat?token=" + token_, "http://evil.example"), 403);
  for (const std::string& address : overlaytest::OtherLocalAddresses()) {
    const int fd = overlaytest::Connect(address, port_);
    EXPECT_LT(fd, 0) << "reachable on " << address;
    if (fd >= 0) ::close(fd);
  }

  // A web page of another origin (here one of platform-sim's) that knows the address,
  // token included, gets no stream; the overlay's own page does.
  HeadlessChromium chromium;
  ASSERT_TRUE(chromium.ok());
  const std::string probe = "window.__probe = 'pending'; { const s = new WebSocket('ws://127.0.0.1:" +
                            std::to_string(port_) + "/stream/chat?token=" + token_ +
                            "'); s.onopen = () => window.__probe = 'open'; s.onerror = () => window.__probe = "
                            "'refused'; } 'started'";
  ASSERT_TRUE(chromium.Navigate("http://127.0.0.1:" + std::to_string(sim_->http_port()) + "/elsewhere"));
  ASSERT_TRUE(chromium.Evaluate(probe).has_value());
  ASSERT_TRUE(chromium.WaitFor("window.__probe !== 'pending'"));
  EXPECT_EQ(chromium.Evaluate("window.__probe")->asString(), "refused");
  ASSERT_TRUE(chromium.Navigate(Page("chat")));
  ASSERT_TRUE(chromium.Evaluate(probe).has_value());
  ASSERT_TRUE(chromium.WaitFor("window.__probe !== 'pending'"));
  EXPECT_EQ(chromium.Evaluate("window.__probe")->asString(), "open");
}

TEST_F(OverlayE2eTest, TheMenuCopiesThePageAddresses) {
  StartAssistant({Speak("甲", "hello")});
  const QRect rect = qrtest::WindowRect(barrage_);
  QClipboard* clipboard = QGuiApplication::clipboard();
  ASSERT_NE(clipboard, nullptr);
  // Items are 30 pixels high, separators 7: the two copy items follow "退出" and a separator.
  const struct {
    int index;
    std::string expected;
  } items[] = {{4, Page("chat")}, {5, Page("gifts")}};
  for (const auto& item : items) {
    clipboard->setText(QStringLiteral("before"));
    const QPoint at = rect.topLeft() + QPoint(200, 20);
    const QRect menu_area(at + QPoint(4, 4), QSize(80, 60));
    const QImage before = qrtest::Screenshot(menu_area, "overlay_menu_before");
    qrtest::ClickAt(at, 3);
    ASSERT_TRUE(qrtest::WaitUntil([&] {
      QCoreApplication::processEvents();
      return qrtest::Screenshot(menu_area, "overlay_menu_open") != before;
    }, 5s));
    qrtest::Screenshot(QRect(at, QSize(220, 240)), "overlay_menu");
    qrtest::ClickAt(at + QPoint(40, 1 + 30 * item.index + 7 * 2 + 15));
    EXPECT_TRUE(qrtest::WaitUntil([&] {
      QCoreApplication::processEvents();
      return clipboard->text().toStdString() == item.expected;
    }, 10s)) << clipboard->text().toStdString() << " instead of " << item.expected;
  }
}

// Resident memory of a process in KiB (VmRSS), 0 when it is gone.
long ResidentKiB(pid_t pid) {
  const std::string status = qrtest::ReadFileText("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

TEST_F(OverlayE2eTest, AFloodWithAStalledPageStillShowsEveryLineAndDropsTheStalledPage) {
  // 5,000 bodies/s for 20 s. A sanitizer build takes the assistant about 4 ms of CPU per
  // body, so there the flood lasts 2 s unless QR_OVERLAY_FLOOD_SECONDS asks for more.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kDefaultSeconds = 2;
#else
  constexpr int kDefaultSeconds = 20;
#endif
  const char* seconds_text = std::getenv("QR_OVERLAY_FLOOD_SECONDS");
  const int seconds = seconds_text && std::atoi(seconds_text) > 0 ? std::atoi(seconds_text) : kDefaultSeconds;
  const int kBodies = 5000 * seconds;
  StartAssistant({Speak("起", "start"),
                  R"({"after_ms":500,"repeat":)" + std::to_string(kBodies) +
                      R"(,"rate":5000,"body":{"code":"100001","speak":{"user":)"
                      R"({"name":"刷屏","uid":"7","level":"3"},"barrage":{"msg":"flood#{n}#"}}}})"});
  // A page that opens its stream and never reads, and one that does.
  overlaytest::WsClient stalled;
  ASSERT_EQ(stalled.Open(port_, "/stream/chat?token=" + token_, "http://127.0.0.1:" + std::to_string(port_), 4096),
            101);
  HeadlessChromium chromium;
  ASSERT_TRUE(chromium.ok());
  ASSERT_TRUE(chromium.Navigate(Page("chat", "&fade=0")));

  long peak_kib = 0, start_kib = ResidentKiB(app_->pid());
  // The flood's line numbers in the chat log, read as the log grows (never the whole
  // file again), checked to come once each and in order.
  std::string log_path;
  size_t scanned = 0;
  int expected = -1;  // the simulator's running number goes on from the scenario's first step
  int first = -1;
  std::string order_error;
  const auto scan_log = [&] {
    if (log_path.empty()) {
      for (const auto& entry : std::filesystem::directory_iterator(app_->folder() + "/BarrageLog"))
        log_path = entry.path().string();
    }
    std::ifstream file(log_path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(scanned));
    std::string line;
    while (std::getline(file, line) && !file.eof()) {
      scanned += line.size() + 1;
      const size_t at = line.find("flood#");
      if (at == std::string::npos) continue;
      const int n = std::atoi(line.c_str() + at + 6);
      if (first < 0) first = expected = n;
      if (n != expected && order_error.empty()) order_error = "line " + std::to_string(n) + " where " + std::to_string(expected) + " belongs";
      expected = n + 1;
    }
    return first < 0 ? 0 : expected - first;
  };
  bool stalled_cut = false;
  const bool all = qrtest::WaitUntil(
      [&] {
        peak_kib = std::max(peak_kib, ResidentKiB(app_->pid()));
        stalled_cut = stalled_cut || stalled.PeerGoneWithoutReading();
        return scan_log() >= kBodies;
      },
      1700s);
  ASSERT_TRUE(all) << scan_log() << " of " << kBodies << " lines in the chat log";
  EXPECT_EQ(order_error, "") << "every line once, in order";
  EXPECT_TRUE(stalled_cut || qrtest::WaitUntil([&] { return stalled.PeerGoneWithoutReading(); }, 15s)) << "the page that never reads is still connected";
  // The page that reads shows the newest lines.
  EXPECT_TRUE(chromium.WaitFor(std::string(kLinesText) + ".includes('flood#" + std::to_string(first + kBodies - 1) + "#')"))
      << chromium.Evaluate(kLinesText).value_or(Json::Value()).asString();
  EXPECT_FALSE(overlaytest::SaveOverCheckers(chromium.ScreenshotPng(), "overlay_chat_page_after_flood").empty());
  qrtest::Screenshot(qrtest::WindowRect(barrage_), "overlay_flood_window");
  // Bounded: the flood leaves the assistant's memory within a fixed margin of where it began.
  std::printf("assistant resident memory: %ld KiB before the flood, %ld KiB at its peak\n", start_kib, peak_kib);
  EXPECT_LT(peak_kib - start_kib, 400L * 1024) << "the assistant's memory grew with the flood";
}

}  // namespace
