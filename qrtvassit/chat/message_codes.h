// The "code" values of message bodies (window messages: qrtvassit/push/barrage_messages.h).
#pragma once

#include <cstdint>


namespace qr::chat {

inline constexpr int32_t kCodeSpeak = 100001;
inline constexpr int32_t kCodeGift = 300001;
inline constexpr int32_t kCodeOwnRoomGift = 300002;
inline constexpr int32_t kCodeBeans = 300005;
inline constexpr int32_t kCodeJoin = 400001;
inline constexpr int32_t kCodeJoinAlt1 = 400010;
inline constexpr int32_t kCodeJoinAlt2 = 400011;
// The guard codes and the noble codes below fall under neither predicate at the end, so callers
// match them by value.
inline constexpr int32_t kCodeGuardKnight = 500001;
inline constexpr int32_t kCodeGuardPrince = 500002;
inline constexpr int32_t kCodeSystem = 900001;
inline constexpr int32_t kCodeNoble = 800004;
inline constexpr int32_t kCodeNobleAlt = 800005;
// Co-streaming and PK: handed to the co-streaming handler as they are.
inline constexpr int32_t kCodeConMicRequest = 600001;
inline constexpr int32_t kCodeConMicState = 400003;
inline constexpr int32_t kCodePkInvite = 600002;
inline constexpr int32_t kCodePkStart = 400004;
inline constexpr int32_t kCodePkScore = 400005;
inline constexpr int32_t kCodePkClose = 400006;
inline constexpr int32_t kCodePkPunishClose = 400007;

// True for exactly the three join codes above.
inline bool IsJoinCode(int32_t code) {
  return code == kCodeJoin || code == kCodeJoinAlt1 || code == kCodeJoinAlt2;
}

inline bool IsCoStreamingCode(int32_t code) {
  // The range 400004 to 400007 covers PK start, score, close and punish-close. 400003 sits just
  // below it and is tested separately, as are 600001 and 600002.
  return code == kCodeConMicRequest || code == kCodeConMicState || code == kCodePkInvite ||
         (code >= kCodePkStart && code <= kCodePkPunishClose);
}

}  // namespace qr::chat
