/*
 * Serves package files from the Qt resource tree by joining the prefix and a relative path,
 * refusing any path that contains two dots in a row, even inside a file name.
 */
#include "common/dui/res_qt.h"

#include <QFile>

namespace qr::dui {

// Dropping trailing slashes lets ReadFile add exactly one separator: ":/assistant/" and "a.xml"
// give ":/assistant/a.xml".
QtResProvider::QtResProvider(QString prefix) : prefix_(std::move(prefix)) {
  while (prefix_.endsWith(u'/')) prefix_.chop(1);
}

std::optional<QByteArray> QtResProvider::ReadFile(const QString& path) const {
  QString relative = path;
  relative.replace(u'\\', u'/');
  if (relative.contains(QStringLiteral(".."))) return std::nullopt;
  QFile file(prefix_ + u'/' + relative);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

}  // namespace qr::dui
