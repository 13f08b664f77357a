// One step of broadcaster-sim's behaviour, from a script line (with "at_ms") or a line
// on its standard input (applied at once). Every member is optional:
//   {"at_ms": 500, "viewers": "12", "live_status": "直播中", "frame_loss": "xxxxx3(12.50%)",
//    "live_info": true, "take_chat": true, "take_gift": false, "readiness": 2,
//    "post": 3030, "wparam": 0, "lparam": 1, "send": false, "quit": true}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qr::bsim {

struct Step {
  int64_t at_ms = 0;
  std::optional<std::u16string> viewers, live_status, frame_loss;
  std::optional<bool> live_info;  // false: give "QRLiveInfoShareData" up, true: have it again
  std::optional<bool> take_chat, take_gift;
  std::optional<int64_t> readiness;  // the answer to 41032
  // A message to the window titled "barrageWindow": posted, or sent with "send": true.
  std::optional<uint32_t> message;
  int64_t wparam = 0;
  int64_t lparam = 0;
  bool send = false;
  bool quit = false;
};

// One JSON object; false with `error` for anything else or a member of the wrong type.
bool ParseStep(const std::string& line, Step& step, std::string& error);
// JSON lines; blank lines and lines starting with "#" are skipped. Steps keep file order.
bool ParseScript(const std::string& text, std::vector<Step>& steps, std::string& error);

}  // namespace qr::bsim
