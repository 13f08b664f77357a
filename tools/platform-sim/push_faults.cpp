/*
 * Maps the command-line names of push faults to PushFault values; ParsePushFault looks the name up
 * by exact, case-sensitive match in a fixed table.
 */
#include "tools/platform-sim/push_faults.h"

namespace qr::sim {
namespace {

struct Named {
  const char* name;
  PushFault fault;
};

constexpr Named kFaults[] = {
    {"no-auth-reply", PushFault::kNoAuthReply},
    {"no-heartbeat-reply", PushFault::kNoHeartbeatReply},
    {"refuse", PushFault::kRefuseHandshake},
};

}  // namespace

bool ParsePushFault(std::string_view name, PushFault& fault) {
  for (const Named& n : kFaults) {
    if (name == n.name) {
      fault = n.fault;
      return true;
    }
  }
  // An unknown name leaves `fault` as it was.
  return false;
}

}  // namespace qr::sim
