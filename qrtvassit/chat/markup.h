// Chat markup as a type of its own. The chat view parses a line as XML, so text from a
// message body must never reach it unescaped: a Markup is made only by the builders
// below, which escape every plain text they are given, or from the program's own fixed
// markup through TrustedLiteral. Anything the view shows is a Markup.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qr::chat {

// Size and colour of chat-line elements (copies of the window's display settings).
struct LineStyle {
  int font_size = 12;
  std::u16string font_colour = u"#fdfdfd";
};

// The attributes of one font1 element.
struct ElementFont {
  int size = 12;
  std::u16string_view face = u"微软雅黑";
  bool bold = true;
  std::u16string_view colour = u"#fdfdfd";
};

class Markup {
 public:
  Markup() = default;

  // Plain text shown as typed: "&", "<", ">" and quotes become entities, so it can
  // never open or close an element.
  static Markup FromPlainText(std::u16string_view text);

  // The program's own fixed markup, written in the source as a literal (the array
  // parameter admits nothing built at run time).
  template <size_t N>
  static Markup TrustedLiteral(const char16_t (&literal)[N]) {
    return Markup(std::u16string(literal, N - 1));
  }

  const std::u16string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

  Markup& operator+=(const Markup& other) {
    text_ += other.text_;
    return *this;
  }
  friend Markup operator+(Markup left, const Markup& right) { return left += right; }
  friend bool operator==(const Markup&, const Markup&) = default;

 private:
  explicit Markup(std::u16string text) : text_(std::move(text)) {}

  friend Markup Element(const ElementFont& font, std::u16string_view text);
  friend Markup Element(const ElementFont& font, const Markup& inner);

  std::u16string text_;
};

// Appends `text` with "&", "<", ">", '"' and "'" written as entities.
void AppendEscaped(std::u16string& out, std::u16string_view text);
std::u16string EscapeMarkup(std::u16string_view text);

// <font1 size="N" font="F" [bold="1"] color="C">text</font1>; the text and the
// attribute values are escaped.
Markup Element(const ElementFont& font, std::u16string_view text);
// The same around markup that is already built.
Markup Element(const ElementFont& font, const Markup& inner);

// The chat lines' element: face "微软雅黑", bold.
Markup Font1(int size, std::u16string_view colour, std::u16string_view text);

void AppendDecimal(std::u16string& out, long long value);
std::u16string DecimalText(long long value);

}  // namespace qr::chat
