// The live status of the broadcaster program as the barrage window's title area shows
// it: three texts read from "QRLiveInfoShareData", the status line handed back to the
// broadcaster program in "QRDMShareData", and the frame-loss warning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qrtvassit/broadcaster/share_block.h"

namespace qr::broadcaster {

struct LiveStatusTexts {
  std::u16string live_status;  // "未直播": not live
  std::u16string viewers;
  std::u16string frame_loss;  // "3(12.50%)"
  friend bool operator==(const LiveStatusTexts&, const LiveStatusTexts&) = default;
};

inline constexpr char16_t kNotLive[] = u"未直播";
inline constexpr char16_t kInitialStatusLine[] = u"[直播状态:未直播 观众:0 丢帧:0]";
inline constexpr uint32_t kStatusColour = 0xFF818685;  // "#818685"

// What the title area shows without the broadcaster program: 未直播, 0, 0(0.00%).
LiveStatusTexts NotLiveTexts();
// Viewers, live status and the frame loss without its five-character prefix.
LiveStatusTexts TextsFromLiveInfo(const LiveInfoTexts& info);
// "[直播状态:%s 观众:%s 丢帧:%s]" with colour kStatusColour.
DMShareRecord StatusLineRecord(const LiveStatusTexts& texts);
DMShareRecord InitialStatusLineRecord();

// The number between the first "(" and the first "%" of a frame-loss text ("3(12.50%)"
// gives 12.5); 0 when there is none or it does not read as a number.
double FrameLossRate(std::u16string_view frame_loss);
// 10 % or more: the window shows the warning line on every refresh.
bool IsFrameLossHigh(std::u16string_view frame_loss);
// The warning in the ANSI code page, as a system notice (1325) carries it. Never
// destroyed, so a posted pointer to it stays valid.
const std::string& FrameLossWarning();

// One refresh's block work: opens "QRLiveInfoShareData" (never creates it), reads the
// texts, writes the status line into `dm_block` and closes it again. Without the block
// the texts are NotLiveTexts() and no status line is written. Blocks for up to three
// event waits when the broadcaster program is stuck; never on the window thread.
LiveStatusTexts RefreshLiveStatus(CShareBlock& dm_block,
                                  std::chrono::milliseconds event_wait = CShareBlock::kEventWait);

}  // namespace qr::broadcaster
