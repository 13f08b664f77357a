// Resource providers: packages of layouts, UI definitions, menus and images addressed by
// named resources such as "LAYOUT:XML_BARRAGE" or "png:ID_BG".
//
// Every package holds an index file "uires.idx" at its root:
//   <resources>
//     <layout name="XML_MAIN" path="xml/main.xml"/>
//     <png name="ID_BG" path="image/bg.png"/>
//   </resources>
// The element name is the resource type; types and names compare case-insensitively.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace qr::dui {

// "LAYOUT:XML_MAIN" -> {type "layout", name "XML_MAIN"}; no colon -> nullopt.
struct ResName {
  QString type;
  QString name;
};
std::optional<ResName> SplitResName(const QString& named);

class IResProvider {
 public:
  virtual ~IResProvider() = default;

  // Reads the index; false when the package or its index cannot be read.
  bool Init();

  bool HasResource(const QString& type, const QString& name) const;
  std::optional<QByteArray> LoadResource(const QString& type, const QString& name) const;

  // A file of the package by its path ("image/bg.png"; backslashes are accepted).
  virtual std::optional<QByteArray> ReadFile(const QString& path) const = 0;

 private:
  static QString Key(const QString& type, const QString& name);
  QHash<QString, QString> index_;
};

}  // namespace qr::dui
