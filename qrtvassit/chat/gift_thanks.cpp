#include "qrtvassit/chat/gift_thanks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/net/platform_api.h"
#include "common/win/decimal.h"
#include "common/win/profile.h"
#include "common/win/text.h"
#include "common/win/tick.h"
#include "common/win/window_messages.h"
#include "qrtvassit/chat/chat_context.h"
#include "qrtvassit/push/debug_log.h"
#include "qrtvassit/shell/display_settings.h"
#include "qrtvassit/shell/settings_store.h"

namespace qr::chat {

namespace {

constexpr size_t kThanksPartUnits = 255;

std::u16string ThanksPart(const std::string& utf8) {
  return win::CutUtf16(win::Utf8ToUtf16(utf8), kThanksPartUnits);
}

bool ReadThanksSetting() {
  return win::ReadProfileInt(qrba::SettingsFile(), qrba::kSettingsSection, qrba::key::kIsThink, 0) != 0;
}

}  // namespace

std::string ThanksText(const GiftLedgerRow& row) {
  const std::u16string text = u"感謝" + ThanksPart(row.user_name) + u"送的" +
                              ThanksPart(row.gift_name) + u"x" + ThanksPart(row.count_text);
  return win::Utf16ToUtf8(text);
}

void InitGiftThanks(ChatContext& context, const std::string& ledger_path) {
  if (!context.embedded()) {
    context.thanks_on = false;
    return;
  }
  context.thanks_on = ReadThanksSetting();
  if (!context.ledger.Open(ledger_path)) {
    // Said once: the file is left as it is (it may be repaired or kept for support), and
    // thanks stay off for this run.
    ++context.ledger_open_failures;
    qrba::DebugLog("thanks: the gift ledger cannot be opened, no gifts are recorded or thanked: " +
                   context.ledger.LastError());
    return;
  }
  const uint32_t exit_time =
      win::ReadProfileInt(qrba::SettingsFile(), qrba::kSettingsSection, qrba::key::kExitTime, 0);
  if (qrba::ExitTimeElapsed(exit_time, win::GetTickCount32())) context.ledger.ClearLedger();
}

void OnThanksSettingChanged(ChatContext& context) {
  if (!context.embedded()) return;
  const bool on = ReadThanksSetting();
  // The ledger's own lock suffices here: this runs on the user-interface thread, which
  // must never wait for the dispatcher lock.
  if (!on) context.ledger.ClearLedger();
  context.thanks_on = on;
}

void OnSettingsChanged(ChatContext& context) {
  ReadDisplayCopies(context);
  OnThanksSettingChanged(context);
}

void ReadDisplayCopies(ChatContext& context) {
  // The one reader of the display keys, so a size of 0 or a colour that is no "#rrggbb"
  // (a hand-edited file) never reaches the markup.
  const qrba::BarrageDisplaySettings settings = qrba::ReadBarrageDisplaySettings();
  context.display.Set(settings.font_size, win::Utf8ToUtf16(settings.font_color));
}

void StoreExitTime(const ChatContext& context) {
  if (!context.embedded()) return;
  win::WriteProfileInt(qrba::SettingsFile(), qrba::kSettingsSection, qrba::key::kExitTime,
                       win::GetTickCount32());
}

struct GiftThanksWorker::State {
  explicit State(std::shared_ptr<ChatContext> c) : context(std::move(c)) {}

  // Sleeps for `delay` unless stopped first; false once stopped.
  bool Sleep(std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> guard(lock);
    return !wake.wait_for(guard, delay, [this] { return stop.load(); });
  }

  std::chrono::milliseconds Cycle(std::chrono::milliseconds& retry) {
    ChatContext& ctx = *context;
    if (!ctx.embedded() || !ctx.thanks_on.load()) return kWhileOff;
    GiftLedgerRow row;
    {
      std::lock_guard<std::mutex> guard(ctx.dispatcher_lock);
      // The wait for the lock can outlast the window's close: a stopped worker takes no row.
      if (stop.load()) return kWhileOff;
      ctx.ledger.TakeFirstPending(row);
    }
    if (row.user_name.empty()) return kWhenEmpty;

    if (!net::SendChatMessage(ThanksText(row), ctx.room)) {
      const auto delay = retry;
      retry = std::min(retry * 2, kLongestRetry);
      return delay;
    }
    retry = kFirstRetry;
    std::lock_guard<std::mutex> guard(ctx.dispatcher_lock);
    ctx.ledger.SettleSent(row);
    return kAfterSuccess;
  }

  void Run() {
    auto retry = kFirstRetry;
    while (!stop.load()) {
      std::chrono::milliseconds delay = kWhileOff;
      try {
        delay = Cycle(retry);
      } catch (const std::exception&) {
        // Out of memory in one cycle: try again after the idle pause.
      }
      if (!Sleep(delay)) break;
    }
    finished = true;
  }

  std::shared_ptr<ChatContext> context;
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable wake;
  std::atomic<bool> finished{false};
  std::thread thread;
};

GiftThanksWorker::GiftThanksWorker(std::shared_ptr<ChatContext> context)
    : context_(std::move(context)) {}

GiftThanksWorker::~GiftThanksWorker() { Stop(); }

void GiftThanksWorker::Start() {
  if (state_ && state_->thread.joinable()) return;
  state_ = std::make_shared<State>(context_);
  // The thread holds the state (and through it the context) until it ends.
  state_->thread = std::thread([state = state_] { state->Run(); });
}

void GiftThanksWorker::RequestStop() {
  if (!state_) return;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->stop = true;
  }
  state_->wake.notify_all();
}

bool GiftThanksWorker::Finished() const {
  return !state_ || state_->finished.load();
}

bool GiftThanksWorker::Stop(std::chrono::milliseconds limit) {
  if (!state_) return true;
  State& state = *state_;
  if (!state.thread.joinable()) return true;
  RequestStop();
  // On a window's thread the messages sent to it are served meanwhile: the worker may
  // wait for the dispatcher lock, whose holder waits for the window to show a line.
  const bool finished = win::WaitServingSends([&state] { return state.finished.load(); }, limit);
  if (finished) {
    state.thread.join();
  } else {
    state.thread.detach();
  }
  return finished;
}

}  // namespace qr::chat
