// The toolkit's modules as the launcher uses them: the image decoder and the render
// factory, and the zip package provider, each loaded from its shared module (the
// launcher's folder first) and made through the module's "SCreateInstance".
#pragma once

#include <QString>
#include <memory>

#include "common/dui/render.h"
#include "common/dui/res_package_object.h"
#include "common/win/module.h"

namespace qr::launcher {

inline constexpr char kImgDecoderModule[] = "qr-imgdecoder-qt.so";
inline constexpr char kRenderModule[] = "qr-render-qt.so";
inline constexpr char kZipProviderModule[] = "qr-resprovider-zip.so";

class ToolkitModules {
 public:
  ToolkitModules() = default;
  // Releases every object, then frees the modules. Whoever used the objects (the
  // application object) must be gone by then.
  ~ToolkitModules();
  ToolkitModules(const ToolkitModules&) = delete;
  ToolkitModules& operator=(const ToolkitModules&) = delete;

  // The decoder and the render factory, the decoder handed to the factory. False when
  // either module is missing or makes nothing.
  bool LoadEngines();
  dui::IRenderFactory* render() const { return render_; }

  // The zip package kept as the program's resource `name` of type `type`, opened by the
  // zip module; null when the module or the package cannot be had.
  std::shared_ptr<dui::IResProvider> OpenZipPackage(const QString& type, const QString& name);

 private:
  std::unique_ptr<win::Module> decoder_module_;
  std::unique_ptr<win::Module> render_module_;
  std::unique_ptr<win::Module> zip_module_;
  dui::IImgDecoderFactory* decoder_ = nullptr;
  dui::IRenderFactory* render_ = nullptr;
  std::shared_ptr<dui::IResPackageObject> package_;
};

}  // namespace qr::launcher
