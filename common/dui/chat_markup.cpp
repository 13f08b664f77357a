#include "common/dui/chat_markup.h"

#include <algorithm>
#include <pugixml.hpp>

#include "common/dui/attr.h"

namespace qr::dui {
namespace {

constexpr int kMaxFaceLength = 30;
constexpr QColor kLinkColor{0x2a, 0x6f, 0xd6};

QString Attr(const pugi::xml_node& node, const char* name) {
  return QString::fromUtf8(node.attribute(name).value());
}

bool SwitchOn(const pugi::xml_node& node) {
  const pugi::xml_attribute value = node.attribute("value");
  return !value || ParseBool(QString::fromUtf8(value.value()));
}

void ApplySize(const QString& text, ChatCharFormat& format, int dpi) {
  const int size = ParseInt(text);
  if (size > 0) format.height_twips = ChatCharFormat::TwipsFromPixels(size, dpi);
}

void ApplyColor(const QString& text, ChatCharFormat& format) {
  if (const auto color = ParseColor(text)) format.color = *color;
}

// The format of `node`'s content, from the format in force at the element.
ChatCharFormat ElementFormat(const pugi::xml_node& node, ChatCharFormat format, int dpi) {
  const std::string_view tag = node.name();
  if (tag == "font1") {
    const pugi::xml_attribute size = node.attribute("size");
    ApplySize(size ? Attr(node, "size") : QStringLiteral("12"), format, dpi);
    if (node.attribute("font")) format.face = Attr(node, "font").left(kMaxFaceLength);
    if (Attr(node, "bold") == u"1") format.bold = true;
    if (node.attribute("color")) ApplyColor(Attr(node, "color"), format);
  } else if (tag == "color") {
    ApplyColor(Attr(node, "value"), format);
  } else if (tag == "size") {
    ApplySize(Attr(node, "value"), format, dpi);
  } else if (tag == "font") {
    if (node.attribute("face")) format.face = Attr(node, "face").left(kMaxFaceLength);
    if (node.attribute("size")) ApplySize(Attr(node, "size"), format, dpi);
  } else if (tag == "bold") {
    format.bold = SwitchOn(node);
  } else if (tag == "italic") {
    format.italic = SwitchOn(node);
  } else if (tag == "underline") {
    format.underline = SwitchOn(node);
  } else if (tag == "strike") {
    format.strike = SwitchOn(node);
  } else if (tag == "link") {
    format.link = Attr(node, "href");
    format.underline = true;
    format.color = kLinkColor;
  }
  return format;
}

// Walks the children of `root` in document order with the formats in force on a stack of
// its own: a viewer's text nested a hundred thousand elements deep must not exhaust the
// call stack.
void Collect(const pugi::xml_node& root, const ChatCharFormat& base, int dpi,
             std::vector<ChatRun>& runs) {
  std::vector<ChatCharFormat> formats{base};
  pugi::xml_node node = root.first_child();
  while (node) {
    switch (node.type()) {
      case pugi::node_pcdata:
      case pugi::node_cdata:
        runs.push_back(ChatRun{QString::fromUtf8(node.value()), formats.back(), {}});
        break;
      case pugi::node_element:
        if (std::string_view(node.name()) == "smiley") {
          runs.push_back(ChatRun{{}, formats.back(), Attr(node, "src")});
        } else if (node.first_child()) {
          formats.push_back(ElementFormat(node, formats.back(), dpi));
          node = node.first_child();
          continue;
        }
        break;
      default:
        break;
    }
    // Next in document order; leaving an element brings back the format outside it.
    while (!node.next_sibling()) {
      node = node.parent();
      if (node == root) return;
      formats.pop_back();
    }
    node = node.next_sibling();
  }
}

// Character references take ASCII digits only; the C classification functions are
// defined for byte values, never for UTF-16 units above 255.
bool IsAsciiDigit(char16_t c, bool hex) {
  if (c >= u'0' && c <= u'9') return true;
  return hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
}

bool IsReference(QStringView rest) {
  static constexpr QStringView kNamed[] = {u"lt;", u"gt;", u"amp;", u"quot;", u"apos;"};
  for (QStringView name : kNamed)
    if (rest.startsWith(name)) return true;
  if (!rest.startsWith(u'#')) return false;
  const bool hex = rest.size() > 1 && rest[1] == u'x';
  qsizetype i = hex ? 2 : 1;
  const qsizetype first = i;
  while (i < rest.size() && IsAsciiDigit(rest[i].unicode(), hex)) ++i;
  return i > first && i < rest.size() && rest[i] == u';';
}

// pugixml keeps a bare '&' as text; XML does not, so a viewer's "a & b" is refused like
// "a < b". Markup sections and comments may hold any '&'.
bool AmpersandsAreReferences(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.mid(i).startsWith(u"<![CDATA[")) {
      const qsizetype end = text.indexOf(u"]]>", i);
      if (end < 0) return false;
      i = end;
    } else if (text.mid(i).startsWith(u"<!--")) {
      const qsizetype end = text.indexOf(u"-->", i);
      if (end < 0) return false;
      i = end;
    } else if (text[i] == u'&' && !IsReference(text.mid(i + 1))) {
      return false;
    }
  }
  return true;
}

}  // namespace

int ChatCharFormat::TwipsFromPixels(int pixels, int dpi) {
  const qint64 twips = dpi > 0 ? qint64{pixels} * 1440 / dpi : qint64{pixels} * 15;
  return static_cast<int>(std::clamp<qint64>(twips, 1, kMaxHeightTwips));
}

int ChatCharFormat::PixelHeight(int dpi) const {
  const qint64 pixels = (qint64{height_twips} * std::max(dpi, 1) + 720) / 1440;
  return static_cast<int>(std::clamp<qint64>(pixels, 1, kMaxHeightTwips));
}

std::optional<std::vector<ChatRun>> ParseChatMarkup(const QString& markup,
                                                    const ChatCharFormat& base, int dpi) {
  if (!AmpersandsAreReferences(markup)) return std::nullopt;
  const QByteArray xml = (QStringLiteral("<msg>") + markup + QStringLiteral("</msg>")).toUtf8();
  pugi::xml_document doc;
  // The defaults: entities decoded, CR LF and CR become LF, blank text nodes dropped.
  if (!doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()), pugi::parse_default,
                       pugi::encoding_utf8))
    return std::nullopt;
  std::vector<ChatRun> runs;
  Collect(doc.child("msg"), base, dpi, runs);
  return runs;
}

}  // namespace qr::dui
