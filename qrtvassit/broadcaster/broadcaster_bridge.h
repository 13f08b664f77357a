// BroadcasterBridge: the barrage window's side of the link in embedded mode, made when
// the window object is built. It opens (or creates) "QRDMShareData", writes the initial
// status line "[直播状态:未直播 观众:0 丢帧:0]", empties the core's two line queues,
// and owns the writer thread (started at initialisation, stopped by the close
// sequence within 200 ms). Standalone mode makes none.
//
// Threads: construction, StartWriter, StopWriter and LatestLiveStatus on the window
// thread. Construction waits for the block's events like any write (bounded); the
// rest never waits for the broadcaster program.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "qrtvassit/broadcaster/live_status.h"
#include "qrtvassit/broadcaster/share_block.h"
#include "qrtvassit/broadcaster/share_writer.h"
#include "qrtvassit/chat/chat_context.h"

namespace qr::broadcaster {

class BroadcasterBridge {
 public:
  static constexpr std::chrono::milliseconds kWriterStopBound{200};

  explicit BroadcasterBridge(std::shared_ptr<chat::ChatContext> context,
                             DMShareWriter::Options options = {});
  ~BroadcasterBridge();  // StopWriter()

  bool block_open() const { return block_->IsOpen(); }
  bool StartWriter();
  bool StopWriter(std::chrono::milliseconds bound = kWriterStopBound);
  // What timer 3 shows: the latest refresh of the writer; null before the first.
  std::optional<LiveStatusTexts> LatestLiveStatus() const { return writer_.LatestLiveStatus(); }

 private:
  std::shared_ptr<CShareBlock> block_;
  DMShareWriter writer_;
};

}  // namespace qr::broadcaster
