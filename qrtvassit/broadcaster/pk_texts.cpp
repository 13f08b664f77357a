/*
 * Builds the user-facing texts of the co-streaming list and the PK pane from numbers and received
 * strings. Counts below 10000 are shown plainly and from 10000 on in 万 with two decimals.
 * Countdowns appear as zero-padded seconds or as minutes:seconds. The invitation tip is chosen by
 * PK type, and the result message comes from comparing the streamer's score with the opponent's.
 */
#include "qrtvassit/broadcaster/pk_texts.h"

#include <algorithm>
#include <cstdio>

#include "common/win/decimal.h"
#include "common/win/text.h"

namespace qr::broadcaster {
namespace {

std::u16string Ascii(const char* text) { return win::Utf8ToUtf16(text); }

std::u16string TenThousands(int64_t value) {
  char buffer[64];
  // printf rounds to two decimals: 123456 becomes 12.3456, which is shown as "12.35".
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value) / 10000.0);
  return Ascii(buffer) + u"万";
}

std::u16string MinutesSeconds(int32_t seconds) {
  // Negative seconds print as 00:00. 125 gives "02:05", and minutes above 99 print with more
  // digits.
  seconds = std::max(seconds, 0);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", seconds / 60, seconds % 60);
  return Ascii(buffer);
}

}  // namespace

std::u16string FormatPopularity(int64_t views) {
  views = std::max<int64_t>(views, 0);
  if (views < 10000) return Ascii(std::to_string(views).c_str());
  return TenThousands(views);
}

std::u16string FormatScore(std::string_view fans_text) {
  const int64_t fans = win::ParseDecimal64(fans_text);
  if (fans >= 10000) return TenThousands(fans);
  // Below 10000 the value as a decimal text: what came, without blanks or trailing
  // characters, and never a negative score.
  return Ascii(std::to_string(std::max<int64_t>(fans, 0)).c_str());
}

std::u16string StartCountdownText(int32_t seconds) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", std::max(seconds, 0));
  return u"PK开始倒计时" + Ascii(buffer);
}

std::u16string PkCountdownText(int32_t seconds) { return u"倒计时" + MinutesSeconds(seconds); }

std::u16string PunishCountdownText(int32_t seconds) { return u"惩罚倒计时" + MinutesSeconds(seconds); }

std::u16string PkInvitationTip(std::string_view type, std::string_view minutes, std::string_view gift_name) {
  const std::u16string time = win::Utf8ToUtf16(minutes);
  if (type == "1") return u"向你发起时长为" + time + u"分钟的仙豆PK。";
  if (type == "2") return u"向你发起时长为" + time + u"分钟的全部礼物PK。";
  if (type == "3") return u"向你发起时长为" + time + u"分钟的单一礼物" + win::Utf8ToUtf16(gift_name) + u"PK。";
  return {};
}

PkOutcome DecidePkOutcome(int32_t main_cid, int32_t own_cid, int32_t main_score, int32_t sub_score) {
  // The streamer's score is the main score when its room is main_cid. With main_cid 7, own_cid 7
  // and scores 5 and 3, the outcome is kWin; with own_cid 8 and the same scores it is kLoss.
  const int32_t own = main_cid == own_cid ? main_score : sub_score;
  const int32_t other = main_cid == own_cid ? sub_score : main_score;
  if (own > other) return PkOutcome::kWin;
  if (own < other) return PkOutcome::kLoss;
  return PkOutcome::kDraw;
}

std::u16string_view PkOutcomeText(PkOutcome outcome) {
  switch (outcome) {
    case PkOutcome::kWin: return u"恭喜你,你赢了本次PK";
    case PkOutcome::kLoss: return u"很遗憾，你输了本次PK";
    case PkOutcome::kDraw: return u"我的天，这是一场平局！";
  }
  // Reached only for a value outside the enum, which then gets an empty text.
  return {};
}

}  // namespace qr::broadcaster
