// Resources in a zip package (libzip), read from a file or from memory.
#pragma once

#include <QByteArray>

#include "common/dui/res_provider.h"

struct zip;

namespace qr::dui {

class ZipResProvider : public IResProvider {
 public:
  ZipResProvider();
  ~ZipResProvider() override;
  ZipResProvider(const ZipResProvider&) = delete;
  ZipResProvider& operator=(const ZipResProvider&) = delete;

  // Each opens the package and reads its index; false when either fails.
  bool OpenFile(const QString& path);
  bool OpenBuffer(QByteArray data);

  std::optional<QByteArray> ReadFile(const QString& path) const override;

 private:
  void Close();
  bool Opened();
  QByteArray buffer_;  // the archive itself when opened from memory; libzip reads it lazily
  zip* archive_ = nullptr;
};

}  // namespace qr::dui
