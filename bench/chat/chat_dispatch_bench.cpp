// DispatchMessageBody for typical chat and gift bodies, and AppendChatLine with its
// trimming. The window lives on the benchmark's own thread and returns at once (gift
// pane messages update the pane model as the real window does); the chat log is a
// file in a temporary folder. Items per second = bodies (or lines) per second on one core.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/net/room_info.h"
#include "common/win/message_loop.h"
#include "common/win/window_messages.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/chat/chat_history.h"
#include "qrtvassit/chat/dispatch.h"
#include "qrtvassit/chat/chat_view_messages.h"
#include "qrtvassit/chat/markup.h"
#include "qrtvassit/shell/barrage_log.h"

using namespace qr;

namespace {

// Owns everything one run needs: a chat context for a room, a barrage log in a fresh temporary
// folder, and a window on this thread whose handler applies gift pane add and remove messages to
// the context's pane model. The destructor undoes these steps in reverse order.
class BenchWindow {
 public:
  BenchWindow() : folder_(MakeFolder()), context_(chat::RunMode::kEmbedded, room_) {
    room_.set_uid(42);
    room_.set_cid(456);
    qrba::OpenBarrageLog(folder_ + "/chat.log");
    context_.display.Set(12, u"#fdfdfd");
    win::WindowDefinition definition;
    definition.class_name = "RERozivud";
    definition.title = "barrageWindow";
    definition.dispatcher = loop_;
    // The payload of each gift message is read from lparam; every other message is left unhandled
    // and returns 0.
    definition.handler = [this](uint32_t msg, win::WPARAM, win::LPARAM lparam) -> win::LRESULT {
      if (msg == qrba::kMsgRemoveGiftItem) context_.gift_pane.RemoveAt(*chat::RemoveGiftItemMessage::Read(lparam));
      if (msg == qrba::kMsgAddGiftItem) context_.gift_pane.Add(*chat::AddGiftItemMessage::Read(lparam));
      return 0;
    };
    // The window's dispatcher is loop_, so its messages are handled on the benchmark's own thread.
    hwnd_ = win::RegisterWindow(std::move(definition));
    context_.window = hwnd_;
    context_.gift_pane_attached = true;
  }
  ~BenchWindow() {
    // The window is unregistered before the log is closed, so no handler runs against a closed
    // log; the folder goes last because the log file lives in it.
    win::UnregisterWindow(hwnd_);
    qrba::CloseBarrageLog();
    std::filesystem::remove_all(folder_);
  }

  chat::ChatContext& context() { return context_; }

  // The line queues are never taken here; keep them from filling up to their cap.
  void DrainQueues() {
    context_.chat_queue.Clear();
    context_.gift_queue.Clear();
  }

 private:
  static std::string MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "chatbench-XXXXXX").string();
    // On success mkdtemp has rewritten the pattern in place to name the new folder; on failure
    // "/tmp" is used.
    return mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
  }

  std::string folder_;
  net::RoomInfo room_;
  chat::ChatContext context_;
  std::shared_ptr<win::MessageLoop> loop_ = std::make_shared<win::MessageLoop>();
  win::HWND hwnd_ = 0;
};

// Builds a code 100001 chat body whose user name and uid cycle through 500 values. For example, i
// = 1234 gives 观众234 with uid 100234.
std::string ChatBody(int i) {
  return R"({"code":"100001","speak":{"user":{"name":"观众)" + std::to_string(i % 500) +
         R"(","uid":")" + std::to_string(100000 + i % 500) +
         R"(","level":"12"},"fans":{"name":"小Q团","level":"3"},"extend":{"is_guard":"0","is_fg":"0","is_zb":"0"},)"
         R"("badge":[{"name":"勋章"}],"barrage":{"msg":"主播好厉害[f:13][f:0] 666"}}})";
}

// Builds a code 300001 gift body whose sender cycles through 1000 values. For example, i = 1500
// gives 观众500 with uid 100500.
std::string GiftBody(int i) {
  return R"({"code":"300001","gift":{"user":{"name":"观众)" + std::to_string(i % 1000) +
         R"(","uid":")" + std::to_string(100000 + i % 1000) +
         R"(","level":"8"},"fans":{"name":"小Q团","level":"2"},"extend":{"noble_info":{"level":"3"}},)"
         R"("gift":{"send_count":"1","name":"玫瑰"}}})";
}

// Dispatches the bodies round robin, one per iteration, through a single parser. The line queues
// are cleared each time the list wraps, which is every bodies.size() dispatches (1000 in the
// benchmarks here).
void RunBodies(benchmark::State& state, const std::vector<std::string>& bodies, bool thanks) {
  BenchWindow window;
  chat::ChatContext& context = window.context();
  if (thanks) {
    // With thanks on, the ledger lives in the temp directory and is cleared first, so every run
    // starts from the same ledger.
    context.ledger.Open(std::filesystem::temp_directory_path() / "chatbench-ledger.data");
    context.ledger.ClearLedger();
    context.thanks_on = true;
  }
  chat::BodyParser parser;
  size_t next = 0;
  for (auto _ : state) {
    chat::DispatchMessageBody(context, bodies[next], parser);
    if (++next == bodies.size()) {
      next = 0;
      window.DrainQueues();
    }
  }
  // One item is one dispatched body.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  if (thanks) {
    context.ledger.Close();
    std::filesystem::remove(std::filesystem::temp_directory_path() / "chatbench-ledger.data");
  }
}

void BM_DispatchChatBody(benchmark::State& state) {
  std::vector<std::string> bodies;
  for (int i = 0; i < 1000; ++i) bodies.push_back(ChatBody(i));
  RunBodies(state, bodies, false);
}
BENCHMARK(BM_DispatchChatBody);

void BM_DispatchGiftBody(benchmark::State& state) {
  std::vector<std::string> bodies;
  for (int i = 0; i < 1000; ++i) bodies.push_back(GiftBody(i));
  // Argument 0 dispatches without the ledger; argument 1 turns thanks on and writes the ledger.
  RunBodies(state, bodies, state.range(0) != 0);
}
BENCHMARK(BM_DispatchGiftBody)->ArgName("ledger")->Arg(0)->Arg(1);

void BM_AppendChatLineWithTrim(benchmark::State& state) {
  BenchWindow window;
  // The line is built once, so each iteration measures only the append, including any trimming
  // AppendChatLine does as the history grows.
  const chat::Markup line = chat::Font1(12, u"#5abefe", u"观众1") + chat::Font1(12, u"#fdfdfd", u"主播好厉害 666");
  for (auto _ : state) chat::AppendChatLine(window.context(), line);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_AppendChatLineWithTrim);

}  // namespace

BENCHMARK_MAIN();
