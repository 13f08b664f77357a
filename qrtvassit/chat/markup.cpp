#include "qrtvassit/chat/markup.h"

#include <charconv>

namespace chat {

void AppendEscaped(std::u16string& out, std::u16string_view text) {
  size_t copied = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    std::u16string_view entity;
    switch (text[i]) {
      case u'&': entity = u"&amp;"; break;
      case u'<': entity = u"&lt;"; break;
      case u'>': entity = u"&gt;"; break;
      default: continue;
    }
    out.append(text, copied, i - copied);
    out.append(entity);
    copied = i + 1;
  }
  out.append(text, copied, std::u16string_view::npos);
}

std::u16string EscapeMarkup(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

void AppendDecimal(std::u16string& out, long long value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  for (const char* p = digits; p != result.ptr; ++p) out += static_cast<char16_t>(*p);
}

void AppendFont1(std::u16string& out, int size, std::u16string_view colour,
                 std::u16string_view text) {
  out += u"<font1 size=\"";
  AppendDecimal(out, size);
  out += u"\" font=\"微软雅黑\" bold=\"1\" color=\"";
  out += colour;
  out += u"\">";
  AppendEscaped(out, text);
  out += u"</font1>";
}

std::u16string Font1(int size, std::u16string_view colour, std::u16string_view text) {
  std::u16string out;
  out.reserve(80 + text.size());
  AppendFont1(out, size, colour, text);
  return out;
}

}  // namespace chat
