// CShareBlock: one named shared block with its two named events, the only lock shared
// with the broadcaster program. Taking an event waits for it (at most the event wait,
// 5000 ms) and resets it; giving it back sets it. A write takes the read event, then
// the write event; a read takes the write event only. A wait that runs out goes on as
// if the event had come: a stuck peer delays an operation, it never stops it.
//
// Threads: any; one block's operations are serialised inside this process, and each
// may block for up to two event waits. Texts read from a block are bounded by their
// fields whatever the other program wrote there.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/win/named_event.h"
#include "common/win/shared_block.h"
#include "qrtvassit/broadcaster/share_records.h"
#include "qrtvassit/chat/line_queue.h"

namespace qr::broadcaster {

using chat::DMShareRecord;

// The four texts of "QRLiveInfoShareData": viewers, live status, frame loss, fourth.
using LiveInfoTexts = std::array<std::u16string, 4>;

// One line as the broadcaster program takes it from "QRDMShareData".
struct TakenLine {
  std::u16string text;
  uint32_t colour = 0;
};

// The accepted co-streaming invitation's three 8-bit texts.
struct AcceptedInvitation {
  std::string uid;
  std::string cid;
  std::string verify_key;
};

class CShareBlock {
 public:
  static constexpr std::chrono::milliseconds kEventWait{5000};

  explicit CShareBlock(std::chrono::milliseconds event_wait = kEventWait) : event_wait_(event_wait) {}
  ~CShareBlock() { Close(); }
  CShareBlock(const CShareBlock&) = delete;
  CShareBlock& operator=(const CShareBlock&) = delete;

  // Opens the block (creating it, zeroed, when missing and `create_if_missing`) and
  // both events (created signalled when missing). False when any of them cannot be
  // had; a failed block stays closed and every operation on it does nothing.
  bool Open(const BlockNames& names, bool create_if_missing);
  void Close();
  bool IsOpen() const;

  // --- The assistant's side of "QRDMShareData" ---
  // Status text (520) and colour (1564).
  bool WriteStatusLine(const DMShareRecord& record);
  // Chat text (0) and colour (1560), chat pending (1572) := 1.
  bool WriteChatLine(const DMShareRecord& record);
  // Gift text (1040) and colour (1568), gift pending (1576) := 1.
  bool WriteGiftLine(const DMShareRecord& record);
  // True when the pending flag is 0; false on a closed block (lines then stay queued).
  bool IsChatLineTaken();
  bool IsGiftLineTaken();

  // --- The assistant's side of "QRLiveInfoShareData" ---
  std::optional<LiveInfoTexts> ReadLiveInfo();
  // The 8-bit texts at 2080, 2340 and 2600, each cut to 259 bytes.
  bool WriteAcceptedInvitation(const AcceptedInvitation& invitation);

  // --- The broadcaster program's side (broadcaster-sim and tests) ---
  // The waiting line, its pending flag cleared; null when none waits.
  std::optional<TakenLine> TakeChatLine();
  std::optional<TakenLine> TakeGiftLine();
  std::optional<TakenLine> ReadStatusLine();
  bool WriteLiveInfo(const LiveInfoTexts& texts);
  std::optional<AcceptedInvitation> ReadAcceptedInvitation();

 private:
  // Runs `work` on the mapped bytes between taking and giving back the events.
  template <typename Layout, typename Work>
  bool Locked(bool write, Work&& work);
  void Take(win::NamedEvent& event);

  const std::chrono::milliseconds event_wait_;
  mutable std::mutex mutex_;
  size_t size_ = 0;
  std::unique_ptr<win::SharedBlock> block_;
  std::unique_ptr<win::NamedEvent> read_event_;
  std::unique_ptr<win::NamedEvent> write_event_;
};

}  // namespace qr::broadcaster
