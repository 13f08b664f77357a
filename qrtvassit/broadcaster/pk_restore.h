// Restoring the PK pane after start-up from the platform's answer about the room's
// running PK ("/channels/getConmicInfo?"): which of the five cases applies and the PK
// fields it restores. The worker that asks (once, after the push connection is up) is
// in co_streaming_pk.h.
#pragma once

#include <json/value.h>

#include <cstdint>

#include "qrtvassit/broadcaster/pk_state.h"

namespace qr::broadcaster {

enum class RestoreCase : int {
  kNone = 0,         // nothing to do
  kNoPk = -1,        // no PK runs: tell the broadcaster program (7024, 11)
  kPkRunning = 1,    // PK countdown, timer 5
  kPkOver = 2,       // PK over by the clock: close it at once
  kStarting = 3,     // start countdown, timer 6
  kPunishment = 4,   // punishment countdown, timer 7
  kPunishOver = 5,   // punishment over by the clock: close it at once
};

struct RestorePlan {
  RestoreCase which = RestoreCase::kNone;
  PkFields fields;  // complete for cases 1-5
};

// `answer`: a JSON object with status 1; `now`: seconds since 1970-01-01 UTC. Numbers
// that are missing or not numbers read as 0; a negative length counts as 0.
RestorePlan PlanRestore(const Json::Value& answer, int64_t now);

}  // namespace qr::broadcaster
