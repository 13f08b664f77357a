/*
 * Builds the title area's three texts and the status line from the broadcaster program's shared
 * block, and reads the frame-loss rate that decides the warning. RefreshLiveStatus opens the
 * live-info block, reads it and closes it. It then converts the texts with TextsFromLiveInfo and
 * writes the formatted line into the caller's DM block. A failed open or read gives the not-live
 * texts and leaves the DM block alone.
 */
#include "qrtvassit/broadcaster/live_status.h"

#include <charconv>

#include "common/win/text.h"

namespace qr::broadcaster {

LiveStatusTexts NotLiveTexts() { return {kNotLive, u"0", u"0(0.00%)"}; }

LiveStatusTexts TextsFromLiveInfo(const LiveInfoTexts& info) {
  // The prefix is whatever the broadcaster program writes before the count.
  constexpr size_t kFrameLossPrefix = 5;
  const std::u16string& loss = info[2];
  // The live status comes from info[1] and the viewers from info[0]. A loss text of five
  // characters or fewer gives an empty frame loss; "abcde3(1.5%)" gives "3(1.5%)".
  return {info[1], info[0], loss.size() > kFrameLossPrefix ? loss.substr(kFrameLossPrefix) : u""};
}

DMShareRecord StatusLineRecord(const LiveStatusTexts& texts) {
  DMShareRecord record;
  record.status_text = chat::CutShareText(u"[直播状态:" + texts.live_status + u" 观众:" + texts.viewers +
                                          u" 丢帧:" + texts.frame_loss + u"]");
  record.status_colour = kStatusColour;
  return record;
}

DMShareRecord InitialStatusLineRecord() {
  DMShareRecord record;
  record.status_text = kInitialStatusLine;
  record.status_colour = kStatusColour;
  return record;
}

double FrameLossRate(std::u16string_view frame_loss) {
  const size_t open = frame_loss.find(u'(');
  const size_t percent = frame_loss.find(u'%');
  // At least one character must lie between the first "(" and the first "%": "3(%)" and "3%(" both
  // read 0.
  if (open == std::u16string_view::npos || percent == std::u16string_view::npos || percent <= open + 1) {
    return 0;
  }
  // Digits, sign and point only: the rest of UTF-16 never reads as a number.
  std::string number;
  for (char16_t c : frame_loss.substr(open + 1, percent - open - 1)) {
    // Not even "inf" or "nan": a rate the broadcaster program did not write as digits
    // reads as 0 rather than as a warning.
    if (!(c >= u'0' && c <= u'9') && c != u'.' && c != u'+' && c != u'-' && c != u' ' && c != u'\t') return 0;
    number.push_back(static_cast<char>(c));
  }
  size_t start = number.find_first_not_of(" \t");
  // Blanks alone read 0.
  if (start == std::string::npos) return 0;
  // from_chars takes no leading '+', so one is skipped: "+12.5" reads 12.5, while "++1" still
  // reads 0.
  if (number[start] == '+') ++start;
  double value = 0;
  // Parsing stops at the first character it cannot use, so "12.5 " and "12.5-3" read 12.5. Only
  // when no number can be read does the result become 0.
  const auto [end, error] = std::from_chars(number.data() + start, number.data() + number.size(), value);
  (void)end;
  return error == std::errc() ? value : 0;
}

bool IsFrameLossHigh(std::u16string_view frame_loss) { return FrameLossRate(frame_loss) >= 10.0; }

const std::string& FrameLossWarning() {
  // A function-local static, so the conversion runs once, and C++ makes that first initialisation
  // thread-safe.
  static const auto* const text =
      new std::string(win::Utf16ToAnsi(u"当前丢帧率超过10%,可能会有卡顿发生。\r\n请检查网络情况或联系在线客服解决。"));
  return *text;
}

LiveStatusTexts RefreshLiveStatus(CShareBlock& dm_block, std::chrono::milliseconds event_wait) {
  CShareBlock live_info(event_wait);
  if (!live_info.Open(kLiveInfoShareData, false)) return NotLiveTexts();
  const std::optional<LiveInfoTexts> info = live_info.ReadLiveInfo();
  // Closed right after the read, before the DM block is written.
  live_info.Close();
  if (!info) return NotLiveTexts();
  LiveStatusTexts texts = TextsFromLiveInfo(*info);
  dm_block.WriteStatusLine(StatusLineRecord(texts));
  return texts;
}

}  // namespace qr::broadcaster
