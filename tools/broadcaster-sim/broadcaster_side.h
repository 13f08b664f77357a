// The broadcaster program's side of the shared blocks, as broadcaster-sim plays it: it
// opens or creates "QRDMShareData" and takes the assistant's lines one at a time
// (clearing their pending flags, unless told not to), and it offers
// "QRLiveInfoShareData" with viewers, live status and frame loss. Every line taken, the
// status line whenever it changes and every message received go to the journal.
//
// Threads: one (the simulator's window thread); Poll never runs concurrently.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "common/win/window_messages.h"
#include "qrtvassit/broadcaster/share_block.h"
#include "tools/broadcaster-sim/options.h"
#include "tools/broadcaster-sim/script.h"
#include "tools/platform-sim/journal.h"

namespace qr::bsim {

class BroadcasterSide {
 public:
  BroadcasterSide(sim::Journal& journal, const BroadcasterOptions& options);

  bool dm_open() const { return dm_.IsOpen(); }
  // Takes the waiting lines, writes changed live info, notes a changed status line.
  void Poll();
  // The step's live texts, switches and readiness answer (not its message or quit).
  void Apply(const Step& step);
  // A message to the simulator's window: journalled; the answer it gets.
  win::LRESULT OnMessage(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam);

  // For the window: one line of state and the newest lines taken (newest last).
  std::u16string StateLine() const;
  const std::u16string& status_line() const { return status_line_; }
  const std::deque<std::u16string>& recent() const { return recent_; }

 private:
  void Remember(const std::u16string& line);
  void SyncLiveInfo();

  sim::Journal& journal_;
  broadcaster::CShareBlock dm_;
  broadcaster::CShareBlock live_;
  std::u16string viewers_, live_status_, frame_loss_;
  bool live_info_ = true;
  bool live_dirty_ = true;
  bool take_chat_ = true;
  bool take_gift_ = true;
  int64_t readiness_ = 0;
  uint64_t chat_taken_ = 0, gift_taken_ = 0, messages_ = 0;
  std::u16string status_line_;
  std::deque<std::u16string> recent_;
};

}  // namespace qr::bsim
