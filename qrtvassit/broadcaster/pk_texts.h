// The texts of the co-streaming list and the PK features: popularity and score forms,
// countdowns, the PK invitation's description and the PK results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qr::broadcaster {

// Below 10000 the decimal text; from 10000 on "%.2f万" of value / 10000 (123456 gives
// "12.35万"). Negative values count as 0.
std::u16string FormatPopularity(int64_t views);

// A PK score: the text as received below 10000 (its decimal value), "%.2f万" from
// 10000 on. `fans_text` is the UTF-8 member as it came.
std::u16string FormatScore(std::string_view fans_text);

// "PK开始倒计时%02d", "倒计时%02d:%02d", "惩罚倒计时%02d:%02d". Negative seconds show as 0.
std::u16string StartCountdownText(int32_t seconds);
std::u16string PkCountdownText(int32_t seconds);
std::u16string PunishCountdownText(int32_t seconds);

// The PK invitation's description from `type` ("1", "2", "3") and `time` (minutes,
// UTF-8 as received); empty for any other type.
std::u16string PkInvitationTip(std::string_view type, std::string_view minutes, std::string_view gift_name);

enum class PkOutcome { kWin, kLoss, kDraw };
// The streamer's outcome: main side when `main_cid` is the joined room.
PkOutcome DecidePkOutcome(int32_t main_cid, int32_t own_cid, int32_t main_score, int32_t sub_score);
std::u16string_view PkOutcomeText(PkOutcome outcome);

}  // namespace qr::broadcaster
