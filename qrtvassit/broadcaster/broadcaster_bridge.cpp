/*
 * Opens the shared block, writes the first status line only when the open succeeded, and hands the
 * same block to the writer. The queues are cleared after the writer is built but before it is
 * started, so lines queued before the bridge existed never reach the block. Destruction stops the
 * writer with the default bound.
 */
#include "qrtvassit/broadcaster/broadcaster_bridge.h"

namespace qr::broadcaster {

namespace {
std::shared_ptr<CShareBlock> OpenDMShareData(std::chrono::milliseconds event_wait) {
  auto block = std::make_shared<CShareBlock>(event_wait);
  if (block->Open(kDMShareData, true)) block->WriteStatusLine(InitialStatusLineRecord());
  return block;
}
}  // namespace

BroadcasterBridge::BroadcasterBridge(std::shared_ptr<chat::ChatContext> context,
                                     DMShareWriter::Options options)
    : block_(OpenDMShareData(options.event_wait)), writer_(block_, context, options) {
  context->chat_queue.Clear();
  context->gift_queue.Clear();
}

BroadcasterBridge::~BroadcasterBridge() { StopWriter(); }

bool BroadcasterBridge::StartWriter() { return writer_.Start(); }

bool BroadcasterBridge::StopWriter(std::chrono::milliseconds bound) { return writer_.Stop(bound); }

}  // namespace qr::broadcaster
