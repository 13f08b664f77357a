// A resource provider made by a module: a package stored among the program's own
// resources (see exe_resource.h), such as a zip archive compiled into the executable.
#pragma once

#include <QString>

#include "common/dui/res_provider.h"

namespace qr::dui {

class IResPackageObject : public IResProvider {
 public:
  // Opens the package kept as the program's resource `name` of type `type` ("zip",
  // "ZIPUIRES") and reads its index. False when the resource is missing or unreadable.
  virtual bool InitFromExeResource(const QString& type, const QString& name) noexcept = 0;
  // Frees the object inside the module that made it.
  virtual void Release() noexcept = 0;
};

}  // namespace qr::dui
