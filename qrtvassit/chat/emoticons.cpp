/*
 * Turns "[f:N]" emoticon codes in chat text into bracketed names from EmoticonNames. Both public
 * functions run the same ScanEmoticonCodes pass and differ only in their callbacks: one appends to
 * a single string, the other collects runs. Because of that, joining the runs always gives the
 * converted string.
 */
#include "qrtvassit/chat/emoticons.h"

namespace qr::chat {

const std::array<std::string_view, 105> EmoticonNames = {
    "[微笑]", "[撇嘴]", "[色]",     "[发呆]",   "[得意]",   "[流泪]", "[害羞]", "[闭嘴]",
    "[睡]",   "[大哭]", "[尴尬]",   "[发怒]",   "[调皮]",   "[呲牙]", "[惊讶]", "[难过]",
    "[酷]",   "[冷汗]", "[抓狂]",   "[吐]",     "[偷笑]",   "[可爱]", "[白眼]", "[傲慢]",
    "[饥饿]", "[困]",   "[惊恐]",   "[流汗]",   "[憨笑]",   "[大兵]", "[奋斗]", "[咒骂]",
    "[疑问]", "[嘘...]", "[晕]",    "[折磨]",   "[衰]",     "[骷髅]", "[敲打]", "[再见]",
    "[擦汗]", "[抠鼻]", "[鼓掌]",   "[糗大了]", "[坏笑]",   "[左哼哼]", "[右哼哼]", "[哈欠]",
    "[鄙视]", "[委屈]", "[快哭了]", "[阴险]",   "[亲亲]",   "[吓]",   "[可怜]", "[菜刀]",
    "[西瓜]", "[啤酒]", "[篮球]",   "[乒乓]",   "[咖啡]",   "[饭]",   "[猪头]", "[玫瑰]",
    "[凋谢]", "[示爱]", "[爱心]",   "[心碎]",   "[蛋糕]",   "[闪电]", "[炸弹]", "[刀]",
    "[足球]", "[瓢虫]", "[便便]",   "[月亮]",   "[太阳]",   "[礼物]", "[拥抱]", "[强]",
    "[弱]",   "[握手]", "[胜利]",   "[抱拳]",   "[勾引]",   "[拳头]", "[差劲]", "[爱你]",
    "[NO]",   "[OK]",   "[爱情]",   "[飞吻]",   "[跳跳]",   "[发抖]", "[怄火]", "[转圈]",
    "[磕头]", "[回头]", "[跳绳]",   "[挥手]",   "[激动]",   "[街舞]", "[献吻]", "[左太极]",
    "[右太极]",
};

namespace {

constexpr std::string_view kOpen = "[f:";
constexpr int kLastConvertedCode = 103;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code written by "%d" for 0..103, or -1: leading zeros never match that form.
int CanonicalCode(std::string_view digits) {
  // More than three digits can never be 103 or less, and the cap also keeps the int from
  // overflowing. For example "0" gives 0, "05" gives -1 and "104" gives -1.
  if (digits.empty() || digits.size() > 3) return -1;
  if (digits.size() > 1 && digits[0] == '0') return -1;
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value <= kLastConvertedCode ? value : -1;
}

// Calls on_text(piece) for the text between codes and on_code(code) for each code that
// converts, in order. No "[f:" can start inside digits just read, so the search resumes
// after them.
template <typename OnText, typename OnCode>
void ScanEmoticonCodes(std::string_view text, OnText&& on_text, OnCode&& on_code) {
  size_t copied = 0;
  size_t open = text.find(kOpen);
  while (open != std::string_view::npos) {
    size_t end = open + kOpen.size();
    while (end < text.size() && IsDigit(text[end])) ++end;
    // A "[f:" that has no digits-then-']' after it is left in place; the search then continues
    // from `end`.
    if (end < text.size() && text[end] == ']') {
      const int code = CanonicalCode(text.substr(open + kOpen.size(), end - open - kOpen.size()));
      if (code >= 0) {
        // Codes that do not convert were never copied, so they come out verbatim as part of the
        // next plain piece. For "a[f:12]b": open=1 and end=6, so "a" is emitted, then code 12, and
        // copied becomes 7; the tail "b" is emitted at the end.
        if (open > copied) on_text(text.substr(copied, open - copied));
        on_code(code);
        copied = end + 1;
      }
    }
    open = text.find(kOpen, end);
  }
  if (copied < text.size()) on_text(text.substr(copied));
}

}  // namespace

std::string ConvertEmoticonCodes(std::string_view text) {
  // With no "[f:" at all, the text is returned as it is and nothing is scanned.
  if (text.find(kOpen) == std::string_view::npos) return std::string(text);
  std::string out;
  // Names and codes are of similar length, so the input size is only a starting capacity.
  out.reserve(text.size());
  ScanEmoticonCodes(
      text, [&](std::string_view piece) { out.append(piece); },
      [&](int code) { out.append(EmoticonNames[static_cast<size_t>(code)]); });
  return out;
}

std::vector<EmoticonRun> SplitEmoticonCodes(std::string_view text) {
  std::vector<EmoticonRun> runs;
  ScanEmoticonCodes(
      text, [&](std::string_view piece) { runs.push_back({std::string(piece), -1}); },
      [&](int code) { runs.push_back({std::string(EmoticonNames[static_cast<size_t>(code)]), code}); });
  return runs;
}

}  // namespace qr::chat
