/*
 * Resource lookup shared by all providers. Init parses the package's uires.idx into a map from
 * lower-cased "type:name" keys to paths. HasResource and LoadResource look keys up in that map and
 * read data through the provider's ReadFile.
 */
#include "common/dui/res_provider.h"

#include <pugixml.hpp>

namespace qr::dui {

std::optional<ResName> SplitResName(const QString& named) {
  const qsizetype colon = named.indexOf(u':');
  // An empty type or name gives nullopt, as with ":X" or "png:"; " LAYOUT : XML_MAIN" gives type
  // "layout" and name "XML_MAIN".
  if (colon <= 0 || colon == named.size() - 1) return std::nullopt;
  return ResName{named.left(colon).trimmed().toLower(), named.mid(colon + 1).trimmed()};
}

QString IResProvider::Key(const QString& type, const QString& name) {
  return type.toLower() + u':' + name.toLower();
}

bool IResProvider::Init() {
  // The map is cleared first so a failed re-Init leaves no stale entries.
  index_.clear();
  const auto data = ReadFile(QStringLiteral("uires.idx"));
  if (!data) return false;
  pugi::xml_document doc;
  if (!doc.load_buffer(data->constData(), static_cast<size_t>(data->size()))) return false;
  const pugi::xml_node root = doc.document_element();
  for (pugi::xml_node entry : root.children()) {
    if (entry.type() != pugi::node_element) continue;
    const QString name = QString::fromUtf8(entry.attribute("name").value());
    const QString path = QString::fromUtf8(entry.attribute("path").value());
    // Entries without a name or path are skipped, and a later duplicate key replaces the earlier
    // one.
    if (name.isEmpty() || path.isEmpty()) continue;
    index_.insert(Key(QString::fromUtf8(entry.name()), name), path);
  }
  return true;
}

bool IResProvider::HasResource(const QString& type, const QString& name) const {
  return index_.contains(Key(type, name));
}

std::optional<QByteArray> IResProvider::LoadResource(const QString& type,
                                                     const QString& name) const {
  const auto it = index_.constFind(Key(type, name));
  if (it == index_.constEnd()) return std::nullopt;
  return ReadFile(*it);
}

}  // namespace qr::dui
