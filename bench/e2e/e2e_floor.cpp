// The floor of the end-to-end load run: how fast the assistant's core handles platform-
// sim's flood when nothing is drawn. The same bodies (flood_mix.h) go as websocket
// messages through the push packet buffer and the body dispatcher, with thanks on (the
// ledger in a temporary folder), the chat log written, the gift pane's model merged,
// and a window on this thread that never draws (the updates posted to it wait
// unhandled). Prints one line: bodies, seconds, bodies per second, CPU microseconds per
// body.
//   e2e_floor [bodies] [gift senders]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/net/room_info.h"
#include "common/win/message_loop.h"
#include "common/win/window_messages.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_view_messages.h"
#include "qrtvassit/chat/dispatch.h"
#include "qrtvassit/push/packet_codec.h"
#include "qrtvassit/shell/barrage_log.h"
#include "tools/platform-sim/flood_mix.h"

using namespace qr;

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t bodies = argc > 1 ? std::atoll(argv[1]) : 200000;
  const int gift_senders = argc > 2 ? std::atoi(argv[2]) : 200;
  if (bodies <= 0 || gift_senders <= 0) {
    std::fprintf(stderr, "usage: e2e_floor [bodies] [gift senders]\n");
    return 2;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "e2e-floor-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;

  net::RoomInfo room;
  room.set_uid(42);
  room.set_cid(123);
  chat::ChatContext context(chat::RunMode::kEmbedded, room);
  context.display.Set(12, u"#fdfdfd");
  qrba::OpenBarrageLog(folder + "/chat.log");
  context.ledger.Open(folder + "/BarrageThink.data");
  context.thanks_on = true;

  auto loop = std::make_shared<win::MessageLoop>();
  win::WindowDefinition definition;
  definition.class_name = "RERozivud";
  definition.title = "barrageWindow";
  definition.dispatcher = loop;
  definition.handler = [](uint32_t, win::WPARAM, win::LPARAM) -> win::LRESULT { return 0; };
  const win::HWND hwnd = win::RegisterWindow(std::move(definition));
  context.window = hwnd;
  context.gift_pane_attached = true;

  // The packets are made before the clock starts: the flood's own cost is not the floor.
  std::vector<std::string> messages;
  messages.reserve(static_cast<size_t>(bodies));
  const int64_t t_us = NowMicros();
  for (int64_t n = 0; n < bodies; ++n) {
    messages.push_back(qrba::BuildPacket(5, sim::FloodBody(n, t_us, gift_senders)));
  }

  chat::BodyParser parser;
  qrba::PushPacketBuffer buffer;
  const double cpu_start = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  int64_t handled = 0;
  for (const std::string& message : messages) {
    buffer.Append(message);
    buffer.Drain([&](const qrba::PushPacket& packet) {
      chat::DispatchMessageBody(context, packet.body, parser);
      ++handled;
    });
    // The broadcaster program takes nothing here; keep the queues from reaching their cap.
    if (handled % 4096 == 0) {
      context.chat_queue.Clear();
      context.gift_queue.Clear();
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpu_start;
  std::printf("floor bodies %lld seconds %.3f bodies_per_s %.0f cpu_us_per_body %.2f\n",
              static_cast<long long>(handled), seconds, static_cast<double>(handled) / seconds,
              cpu * 1e6 / static_cast<double>(handled));

  win::UnregisterWindow(hwnd);
  context.ledger.Close();
  qrba::CloseBarrageLog();
  std::filesystem::remove_all(folder);
  return handled == bodies ? 0 : 1;
}
