// Chat markup: a line of text and formatting elements, read as XML inside
// "<msg>" ... "</msg>" (entity references decoded, CR LF and CR read as LF, text nodes of
// white space only dropped).
//
// Elements (each applies to its text and its children, and the outer format comes back
// at its end):
//   <font1 size="12" font="Face" bold="1" color="#rrggbb">  size in pixels (default 12),
//       face of at most 30 characters, bold only for "1", a colour that does not parse
//       leaves the colour as it was
//   <color value="#rrggbb">  <size value="14">  <font face="Face" size="14">
//   <bold>  <italic>  <underline>  <strike>   (value="0" switches the style off)
//   <link href="url">  underlined link colour; the view opens the target on a click
//   <smiley src="png:ID_SMILE"/>  an inline picture from the resources
// Unknown elements show their content with the format in force.
#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

namespace qr::dui {

struct ChatCharFormat {
  // 1638 points, the largest character height a rich edit accepts; a hostile size stays
  // drawable instead of overflowing.
  static constexpr int kMaxHeightTwips = 1638 * 20;

  QString face;
  // Character height in twips (1/1440 inch); pixels = twips x dpi / 1440.
  int height_twips = 180;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  QColor color{Qt::black};
  QString link;

  // Twips for a pixel height at a vertical resolution.
  static int TwipsFromPixels(int pixels, int dpi);
  int PixelHeight(int dpi) const;
  friend bool operator==(const ChatCharFormat&, const ChatCharFormat&) = default;
};

struct ChatRun {
  QString text;  // LF separates lines inside the run
  ChatCharFormat format;
  QString image;  // set for a smiley: its image name; text is empty
};

// The runs of `markup` starting from `base`; nullopt when it is not well-formed XML.
std::optional<std::vector<ChatRun>> ParseChatMarkup(const QString& markup,
                                                    const ChatCharFormat& base, int dpi);

}  // namespace qr::dui
