// Resources compiled into the running program: typed, named blobs such as the zip type's
// "ZIPUIRES". They live in the Qt resource tree under ":/exe/<type>/<name>", so modules the
// program loads read them as well. Type and name compare case-insensitively.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace qr::dui {

std::optional<QByteArray> LoadExeResource(const QString& type, const QString& name);

}  // namespace qr::dui
