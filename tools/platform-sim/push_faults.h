// Faults the simulated push server can show on every connection, for fault runs of the
// assistant: a server that never answers the authentication, one that stops answering
// heartbeats (silent after the join) and one that refuses every websocket handshake.
// Faults in the byte stream itself (cut packets, garbage, absurd lengths) are scenario
// steps ("raw_hex", "close").
#pragma once

#include <string_view>

namespace qr::sim {

enum class PushFault {
  kNone,
  kNoAuthReply,       // "no-auth-reply": auths are journalled, never answered
  kNoHeartbeatReply,  // "no-heartbeat-reply": heartbeats are journalled, never answered
  kRefuseHandshake,   // "refuse": every websocket handshake is answered 503
};

// False for an unknown name.
bool ParsePushFault(std::string_view name, PushFault& fault);

}  // namespace qr::sim
