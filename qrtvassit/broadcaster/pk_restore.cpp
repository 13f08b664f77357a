/*
 * Turns the platform's JSON answer about the room's running PK into a RestorePlan: which restore
 * case applies and the PK fields to store. The case follows from is_pk, the current side's status
 * ("1" PK phase, "2" punishment phase), and how far `now` has passed the PK's begin time, which is
 * taken as updateTime plus 2 seconds.
 */
#include "qrtvassit/broadcaster/pk_restore.h"

#include <algorithm>
#include <limits>

#include "common/net/api_answer.h"
#include "common/win/text.h"

namespace qr::broadcaster {
namespace {

int64_t Integer(const Json::Value& object, const char* name) {
  return net::AnswerInteger(net::AnswerMember(object, name));
}

std::string Text(const Json::Value& object, const char* name) {
  return net::AnswerText(net::AnswerMember(object, name));
}

int32_t ToSeconds(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

RestorePlan PlanRestore(const Json::Value& answer, int64_t now) {
  RestorePlan plan;
  const Json::Value& data = net::AnswerMember(answer, "data");
  if (Integer(data, "is_pk") != 1) {
    plan.which = RestoreCase::kNoPk;
    return plan;
  }
  const Json::Value& current = net::AnswerMember(data, "current");
  const Json::Value& other = net::AnswerMember(data, "other");
  const std::string status = Text(current, "status");
  // Any other status, a missing one included, leaves the plan at kNone with empty fields, and the
  // caller then does nothing.
  if (status != "1" && status != "2") return plan;

  PkFields& f = plan.fields;
  f.own_name = win::Utf8ToUtf16(Text(current, "nickname"));
  f.opponent_name = win::Utf8ToUtf16(Text(other, "nickname"));
  f.opponent_room = Text(current, "other_cid");
  f.order_id = Text(current, "pk_order");
  f.own_score = win::Utf8ToUtf16(std::to_string(Integer(current, "fans")));
  f.opponent_score = win::Utf8ToUtf16(std::to_string(Integer(other, "fans")));
  // Lengths never below 0 and sums that cannot overflow: the clock arithmetic is 64-bit.
  const int64_t length = std::max<int64_t>(Integer(current, "time"), 0);
  // The cap of 2^40 keeps began + 2 and length + begin_at far from int64 overflow.
  const int64_t began = std::clamp<int64_t>(Integer(current, "updateTime"), 0, int64_t{1} << 40);
  const int64_t begin_at = began + 2;

  if (status == "1") {
    f.punish_seconds = ToSeconds(Integer(current, "punishTime"));
    if (now <= begin_at) {
      f.pk_seconds = ToSeconds(length);
      f.start_seconds = ToSeconds(begin_at - now);
      plan.which = RestoreCase::kStarting;
    } else {
      // Example: with updateTime 1000, time 300 and now 1100, begin_at is 1002 and 98 seconds have
      // gone, so 202 are left and the case is kPkRunning. At now 1400 the result clamps to 0,
      // giving kPkOver.
      f.pk_seconds = ToSeconds(length - (now - begin_at));
      plan.which = f.pk_seconds > 0 ? RestoreCase::kPkRunning : RestoreCase::kPkOver;
    }
  } else {
    // The punishment ends length seconds after begin_at. With time 60, begin_at 1002 and now 1030,
    // 32 seconds are left. Past the end, ToSeconds clamps to 0 and the case is kPunishOver.
    f.punish_seconds = ToSeconds(length + begin_at - now);
    plan.which = f.punish_seconds == 0 ? RestoreCase::kPunishOver : RestoreCase::kPunishment;
  }
  return plan;
}

}  // namespace qr::broadcaster
