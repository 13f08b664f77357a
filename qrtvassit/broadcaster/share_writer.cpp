/*
 * Runs the worker behind DMShareWriter: a loop that, until the stop flag is set, refreshes the
 * live status texts when the refresh time has come and moves at most one chat line and one gift
 * line per pass into the share block. Everything lives in one State held by shared_ptr, and the
 * detached thread keeps its own copy, so State outlives the writer while the thread is busy. The
 * mutex guards only started, stop, ended and latest; block and queue calls run without it. Stop
 * before Start marks the writer stopped, and Start then refuses.
 */
#include "qrtvassit/broadcaster/share_writer.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace qr::broadcaster {
namespace {

using Clock = std::chrono::steady_clock;

// One line of a kind, when the broadcaster program has taken the previous one.
template <typename IsTaken, typename Write>
void HandOver(chat::LineQueue& queue, IsTaken&& is_taken, Write&& write) {
  // The cheap Size() test comes before the flag read, so an empty queue costs no block access.
  if (queue.Size() == 0 || !is_taken()) return;
  const std::optional<chat::LineQueue::Entry> front = queue.Front();  // a copy
  if (!front) return;
  write(front->record);
  // Removal comes only after the write and names the written entry by its sequence; if the write
  // throws, the line stays queued.
  queue.PopFront(front->sequence);
}

}  // namespace

struct DMShareWriter::State {
  std::shared_ptr<CShareBlock> block;
  std::shared_ptr<chat::ChatContext> context;
  Options options;

  std::mutex mutex;
  std::condition_variable wake;
  bool started = false;
  bool stop = false;
  bool ended = false;
  std::optional<LiveStatusTexts> latest;

  void Run() {
    // Starting at now makes the first pass refresh at once; LatestLiveStatus stays empty until
    // that refresh returns.
    auto next_refresh = Clock::now();
    std::unique_lock<std::mutex> lock(mutex);
    while (!stop) {
      // The lock is dropped for the refresh and the hand-overs, which may wait up to event_wait,
      // so Stop and LatestLiveStatus are not held up meanwhile.
      lock.unlock();
      if (Clock::now() >= next_refresh) {
        LiveStatusTexts texts = RefreshLiveStatus(*block, options.event_wait);
        // Counted from the end of the refresh: a refresh that waits 300 ms with a 500 ms period
        // puts the next one 800 ms after this one began.
        next_refresh = Clock::now() + options.refresh;
        std::lock_guard<std::mutex> guard(mutex);
        latest = std::move(texts);
      }
      HandOver(context->chat_queue, [&] { return block->IsChatLineTaken(); },
               [&](const DMShareRecord& r) { block->WriteChatLine(r); });
      HandOver(context->gift_queue, [&] { return block->IsGiftLineTaken(); },
               [&](const DMShareRecord& r) { block->WriteGiftLine(r); });
      lock.lock();
      // Returns early once stop is set, so Stop need not wait out the whole poll.
      wake.wait_for(lock, options.poll, [&] { return stop; });
    }
    // Set with the lock still held from the loop's last wait, then announced to Stop's wait_for.
    ended = true;
    wake.notify_all();
  }
};

DMShareWriter::DMShareWriter(std::shared_ptr<CShareBlock> block,
                             std::shared_ptr<chat::ChatContext> context, Options options)
    : state_(std::make_shared<State>()) {
  state_->block = std::move(block);
  state_->context = std::move(context);
  state_->options = options;
}

DMShareWriter::~DMShareWriter() { Stop(); }

bool DMShareWriter::Start() {
  {
    std::lock_guard<std::mutex> guard(state_->mutex);
    // A writer already stopped can never be started.
    if (state_->started || state_->stop) return false;
    state_->started = true;
  }
  try {
    // The lambda copies state_, making the thread a co-owner of State.
    std::thread([state = state_] { state->Run(); }).detach();
    return true;
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    // Reset so a later Start may try again.
    state_->started = false;
    return false;
  }
}

bool DMShareWriter::Stop(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->stop = true;
  // Never started: nothing to wait for.
  if (!state_->started) return true;
  state_->wake.notify_all();
  // False when `bound` passes first; stop stays set, so the thread ends after its current pass.
  return state_->wake.wait_for(lock, bound, [&] { return state_->ended; });
}

std::optional<LiveStatusTexts> DMShareWriter::LatestLiveStatus() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  return state_->latest;
}

}  // namespace qr::broadcaster
