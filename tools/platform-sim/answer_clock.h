// Times in canned answers that follow the clock: "{now}", "{now+N}" and "{now-N}" stand
// for the Unix time (seconds) at the moment of answering, plus or minus N seconds. In
// quotes on their own ("updateTime":"{now-1}") they become a JSON number; inside a
// longer text, its digits. So a PK that "began a second ago" stays that way however
// late the request comes.
#pragma once

#include <cstdint>
#include <string>

namespace qr::sim {

std::string FillClock(std::string body, int64_t now_seconds);

}  // namespace qr::sim
