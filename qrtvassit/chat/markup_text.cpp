/*
 * Recovers the visible text of a markup line by parsing it as XML inside a <msg> wrapper and
 * joining each element's first text child in document order.
 */
#include "qrtvassit/chat/markup_text.h"

#include <pugixml.hpp>

#include "common/win/text.h"

namespace qr::chat {
namespace {

struct FirstTextCollector : pugi::xml_tree_walker {
  std::string plain;
  bool for_each(pugi::xml_node& node) override {
    if (node.type() == pugi::node_element) plain += node.text().get();
    return true;
  }
};

}  // namespace

std::u16string MarkupPlainText(std::u16string_view line) {
  std::string xml = "<msg>";
  xml += win::Utf16ToUtf8(line);
  xml += "</msg>";
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) {
    return {};
  }
  pugi::xml_node root = doc.document_element();
  FirstTextCollector collector;
  // traverse visits only descendants, so the wrapper's own text is taken here first.
  collector.plain = root.text().get();
  root.traverse(collector);
  return win::Utf8ToUtf16(collector.plain);
}

}  // namespace qr::chat
