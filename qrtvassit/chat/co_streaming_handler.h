// Where the co-streaming and PK bodies go (codes 600001, 400003, 600002, 400004-400007).
#pragma once

#include <json/value.h>

#include <cstdint>

namespace qr::chat {

struct ChatContext;

class CoStreamingHandler {
 public:
  virtual ~CoStreamingHandler() = default;
  // Runs on the dispatcher's worker thread without the dispatcher lock; the handler
  // takes it itself (ChatContext::dispatcher_lock) where it changes shared state.
  virtual void HandleCoStreamingBody(ChatContext& context, int32_t code,
                                     const Json::Value& root) = 0;
};

}  // namespace qr::chat
