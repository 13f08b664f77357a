// Building blocks of chat markup: the font1 element and escaping of outside text.
#pragma once

#include <string>
#include <string_view>

namespace chat {

// Size and colour of chat-line elements (copies of the window's display settings).
struct LineStyle {
  int font_size = 12;
  std::u16string font_colour = u"#fdfdfd";
};

// Appends `text` with "&", "<" and ">" written as entities, so text from a message
// body shows as typed and can never open or close an element.
void AppendEscaped(std::u16string& out, std::u16string_view text);
std::u16string EscapeMarkup(std::u16string_view text);

// Appends <font1 size="N" font="微软雅黑" bold="1" color="C">text</font1> with `text`
// escaped. Every part of a chat line that is plain text goes through here.
void AppendFont1(std::u16string& out, int size, std::u16string_view colour,
                 std::u16string_view text);
std::u16string Font1(int size, std::u16string_view colour, std::u16string_view text);

void AppendDecimal(std::u16string& out, long long value);

}  // namespace chat
