// Automatic thanks for gifts (embedded mode, switched on by the setting "IsThink"):
// one chat message per pending ledger row, "感謝<sender>送的<gift>x<count>".
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "qrtvassit/chat/gift_ledger.h"

namespace qr::chat {

struct ChatContext;

// The thanks text for a row, UTF-8; each part keeps at most 255 UTF-16 units.
std::string ThanksText(const GiftLedgerRow& row);

// Window creation, embedded mode: thanks switch from "IsThink", open the ledger at
// `ledger_path`, and empty it when the window last closed ("EXitTime") more than 180 s ago.
// Standalone mode: the switch stays off and nothing is opened.
void InitGiftThanks(ChatContext& context, const std::string& ledger_path);

// Message 5033 (and the last step of 3033): embedded mode re-reads "IsThink"; 0 empties
// the ledger. The switch follows the value. Standalone mode: nothing.
void OnThanksSettingChanged(ChatContext& context);

// The font size and colour copies from the settings (window construction, 3033).
void ReadDisplayCopies(ChatContext& context);

// Message 3033: the font size and colour copies are read again from the settings, then,
// in embedded mode, the thanks setting as for 5033. (Opacity is the window's own.)
void OnSettingsChanged(ChatContext& context);

// Window close, embedded mode: the current tick count under "EXitTime".
void StoreExitTime(const ChatContext& context);

// The worker thread. Each cycle: idle while off; take the oldest pending row under the
// dispatcher lock; send the thanks without any lock; on success settle the row against
// the count pending now (gifts that arrived meanwhile stay pending). Failed or refused
// sends are retried with a back-off from 100 ms doubling to 5 s; a success resets it.
class GiftThanksWorker {
 public:
  static constexpr std::chrono::milliseconds kAfterSuccess{2000};
  static constexpr std::chrono::milliseconds kWhenEmpty{100};
  static constexpr std::chrono::milliseconds kWhileOff{200};
  static constexpr std::chrono::milliseconds kFirstRetry{100};
  static constexpr std::chrono::milliseconds kLongestRetry{5000};
  static constexpr std::chrono::milliseconds kStopWait{200};

  // The worker keeps the context alive while it runs, so a send still in flight when the
  // window closes cannot touch a destroyed context.
  explicit GiftThanksWorker(std::shared_ptr<ChatContext> context);
  ~GiftThanksWorker();
  GiftThanksWorker(const GiftThanksWorker&) = delete;
  GiftThanksWorker& operator=(const GiftThanksWorker&) = delete;

  // Starts a thread unless one is running; a thread left running by Stop keeps its own
  // stop flag, so it never comes back to life.
  void Start();
  // Sets the stop flag and waits at most `limit` for the thread, serving the messages
  // sent to this thread's windows meanwhile; a thread still inside its send request is
  // left to end by itself (it holds no lock while sending). A stopped thread takes no
  // further row. True when the thread has ended.
  bool Stop(std::chrono::milliseconds limit = kStopWait);
  // The first half of Stop: the flag only.
  void RequestStop();
  bool Finished() const;

 private:
  struct State;
  std::shared_ptr<ChatContext> context_;
  std::shared_ptr<State> state_;
};

}  // namespace qr::chat
