// Named manual-reset events shared across processes. Created signalled when missing;
// the name disappears with its last holder, like a shared block. A process that dies
// inside an event operation never makes another one wait past its bound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/win/shared_block.h"

namespace qr::win {

enum class WaitResult { kSignalled, kTimedOut, kFailed };

class NamedEvent {
 public:
  // Null when the event can be neither opened nor created.
  static std::unique_ptr<NamedEvent> OpenOrCreate(const std::string& name);

  bool Set();
  bool Reset();
  // Waits at most `timeout_ms` for the event to be signalled.
  WaitResult Wait(uint32_t timeout_ms);

  bool created() const { return block_->created(); }

 private:
  explicit NamedEvent(std::unique_ptr<SharedBlock> block) : block_(std::move(block)) {}

  std::unique_ptr<SharedBlock> block_;
};

}  // namespace qr::win
