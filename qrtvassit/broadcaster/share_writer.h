// DMShareWriter: the thread that hands chat and gift lines to the broadcaster program
// through "QRDMShareData", and refreshes the live status there.
//
// Every poll (50 ms): when the chat queue has a line and the broadcaster program has
// taken the previous one (pending flag 0), the front line is copied under the queue
// lock, written to the block with no queue lock held, then removed; the same for the
// gift queue. So each kind reaches the broadcaster program one line at a time, in
// queue order, and a kind whose flag is never cleared piles up without holding up the
// other. Every refresh period (500 ms) it also reads "QRLiveInfoShareData", writes the
// status line and publishes the texts for the window's timer 3: the event waits on a
// stuck broadcaster program are this thread's, never the window thread's.
//
// Threads: Start and Stop on one thread (the window thread). The worker keeps the block
// and the chat context (with the queues) through shared ownership, so a worker still
// waiting on an event after Stop's bound ends by itself without touching freed state.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "qrtvassit/broadcaster/live_status.h"
#include "qrtvassit/broadcaster/share_block.h"
#include "qrtvassit/chat/chat_context.h"

namespace qr::broadcaster {

class DMShareWriter {
 public:
  struct Options {
    std::chrono::milliseconds poll{50};
    std::chrono::milliseconds refresh{500};
    std::chrono::milliseconds event_wait = CShareBlock::kEventWait;
  };

  DMShareWriter(std::shared_ptr<CShareBlock> block, std::shared_ptr<chat::ChatContext> context,
                Options options);
  ~DMShareWriter();  // Stop() with its default bound
  DMShareWriter(const DMShareWriter&) = delete;
  DMShareWriter& operator=(const DMShareWriter&) = delete;

  // False when the thread cannot be started (lines then stay queued).
  bool Start();
  // Sets the stop flag and waits at most `bound`; true when the thread has ended. A
  // thread still inside a block operation is left to end by itself.
  bool Stop(std::chrono::milliseconds bound = std::chrono::milliseconds(200));

  // The texts of the latest refresh; null before the first one.
  std::optional<LiveStatusTexts> LatestLiveStatus() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace qr::broadcaster
