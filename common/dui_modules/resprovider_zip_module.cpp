// The zip package module: a resource provider over a zip archive kept among the program's
// own resources.
#include "common/dui/exe_resource.h"
#include "common/dui/module_object.h"
#include "common/dui/res_package_object.h"
#include "common/dui/res_zip.h"

using namespace qr;

namespace {

// Wraps a ZipResProvider filled from an executable resource. Each entry point turns exceptions
// into false or nullopt, so none leave the module.
class ZipPackage final : public dui::IResPackageObject {
 public:
  bool InitFromExeResource(const QString& type, const QString& name) noexcept override {
    try {
      std::optional<QByteArray> bytes = dui::LoadExeResource(type, name);
      if (!bytes) return false;
      // The loaded bytes are moved into OpenBuffer rather than copied.
      if (!zip_.OpenBuffer(std::move(*bytes))) return false;
      // The base-class Init runs only once the archive has opened.
      return Init();
    } catch (...) {
      return false;
    }
  }

  std::optional<QByteArray> ReadFile(const QString& path) const override {
    try {
      return zip_.ReadFile(path);
    } catch (...) {
      return std::nullopt;
    }
  }

  void Release() noexcept override { delete this; }

 private:
  dui::ZipResProvider zip_;
};

}  // namespace

// C linkage and default visibility let the entry point be found by name; ZipPackage is the
// concrete type behind IResPackageObject.
extern "C" __attribute__((visibility("default"))) bool SCreateInstance(void** object) {
  return dui::CreateModuleObject<dui::IResPackageObject, ZipPackage>(object);
}
