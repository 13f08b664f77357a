/*
 * Finds a blob in the resource tree in two steps, a type folder and then a name inside it, each
 * matched without regard to case. It returns the file's bytes, or nullopt when either step finds
 * nothing or the file will not open.
 */
#include "common/dui/exe_resource.h"

#include <QDir>
#include <QFile>

namespace qr::dui {
namespace {

// The entry of `folder` whose name equals `name` ignoring case.
QString FindEntry(const QString& folder, const QString& name) {
  // Empty names and names containing a slash are refused, so a name never reaches into a deeper
  // folder.
  if (name.isEmpty() || name.contains(u'/')) return {};
  const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const QString& entry : entries)
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder + u'/' + entry;
  return {};
}

}  // namespace

std::optional<QByteArray> LoadExeResource(const QString& type, const QString& name) {
  const QString folder = FindEntry(QStringLiteral(":/exe"), type);
  if (folder.isEmpty()) return std::nullopt;
  const QString path = FindEntry(folder, name);
  if (path.isEmpty()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

}  // namespace qr::dui
