// Resources compiled into the executable with the Qt resource system.
#pragma once

#include "common/dui/res_provider.h"

namespace qr::dui {

class QtResProvider : public IResProvider {
 public:
  // `prefix` is the folder of the package in the resource tree, such as ":/assistant".
  explicit QtResProvider(QString prefix);
  std::optional<QByteArray> ReadFile(const QString& path) const override;

 private:
  QString prefix_;
};

}  // namespace qr::dui
