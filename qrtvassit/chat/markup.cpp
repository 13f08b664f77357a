/*
 * Builds chat markup by escaping plain text into entities, writing integers as UTF-16 digits, and
 * wrapping text or existing markup in font1 elements whose attribute values are escaped too.
 * Element assembles each element from AppendOpening, then escaped or prebuilt content, then the
 * closing tag. Font1 uses the default face with bold.
 */
#include "qrtvassit/chat/markup.h"

#include <charconv>

namespace qr::chat {
namespace {

void AppendOpening(std::u16string& out, const ElementFont& font) {
  out += u"<font1 size=\"";
  AppendDecimal(out, font.size);
  out += u"\" font=\"";
  AppendEscaped(out, font.face);
  // The bold attribute is written only when set, and the colour always follows it.
  out += font.bold ? u"\" bold=\"1\" color=\"" : u"\" color=\"";
  AppendEscaped(out, font.colour);
  out += u"\">";
}

}  // namespace

Markup Markup::FromPlainText(std::u16string_view text) { return Markup(EscapeMarkup(text)); }

void AppendEscaped(std::u16string& out, std::u16string_view text) {
  size_t copied = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    std::u16string_view entity;
    switch (text[i]) {
      case u'&': entity = u"&amp;"; break;
      case u'<': entity = u"&lt;"; break;
      case u'>': entity = u"&gt;"; break;
      case u'"': entity = u"&quot;"; break;
      case u'\'': entity = u"&apos;"; break;
      default: continue;
    }
    // Unchanged runs between special characters are appended in one piece. `copied` marks the
    // first character not yet written.
    out.append(text, copied, i - copied);
    out.append(entity);
    copied = i + 1;
  }
  // Appends the tail after the last entity, or the whole text when no entity was needed.
  out.append(text, copied, std::u16string_view::npos);
}

std::u16string EscapeMarkup(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

void AppendDecimal(std::u16string& out, long long value) {
  // 24 chars hold any long long: the longest value, its minimum, is 20 characters including the
  // sign.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  for (const char* p = digits; p != result.ptr; ++p) out += static_cast<char16_t>(*p);
}

std::u16string DecimalText(long long value) {
  std::u16string out;
  AppendDecimal(out, value);
  return out;
}

Markup Element(const ElementFont& font, std::u16string_view text) {
  std::u16string out;
  out.reserve(80 + text.size());
  AppendOpening(out, font);
  AppendEscaped(out, text);
  out += u"</font1>";
  return Markup(std::move(out));
}

Markup Element(const ElementFont& font, const Markup& inner) {
  std::u16string out;
  out.reserve(80 + inner.text().size());
  AppendOpening(out, font);
  out += inner.text();
  out += u"</font1>";
  return Markup(std::move(out));
}

Markup Font1(int size, std::u16string_view colour, std::u16string_view text) {
  return Element(ElementFont{.size = size, .colour = colour}, text);
}

}  // namespace qr::chat
