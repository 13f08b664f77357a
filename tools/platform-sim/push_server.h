// The simulated push server: a websocket server on 127.0.0.1 that speaks the packet
// protocol (auth op 7 -> reply op 8, heartbeat op 2 -> reply op 3) and plays a
// scenario to each authenticated connection. The websocket library stays inside the
// .cpp file (it compiles as C++17 only).
#pragma once

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/platform-sim/push_faults.h"
#include "tools/platform-sim/push_scenario.h"

namespace qr::sim {

struct PushServerOptions {
  uint16_t port = 18081;  // 0 picks a free port
  std::vector<ScenarioStep> scenario;
  bool scenario_once = false;  // play only for the first authenticated connection
  bool scenario_loop = false;  // repeat the scenario forever on each connection
  PushFault fault = PushFault::kNone;
};

using JournalFn = std::function<void(const Json::Value&)>;

class PushServer {
 public:
  PushServer(PushServerOptions options, JournalFn journal);
  ~PushServer();
  PushServer(const PushServer&) = delete;
  PushServer& operator=(const PushServer&) = delete;

  // Listens and serves on a thread of its own. False with a reason when it cannot listen.
  bool Start(std::string& error);
  uint16_t Port() const;
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qr::sim
