/*
 * Loads the toolkit's shared modules on demand and makes one object from each through its create
 * export. LoadEngines and OpenZipPackage can be called again: a slot already holding an object is
 * not made again, and a failed attempt leaves its slot empty for a retry. The destructor lets go
 * of the objects before the modules, since an object's code lives in its module.
 */
#include "launcher/toolkit_modules.h"

#include "common/dui/module_object.h"

namespace qr::launcher {
namespace {

// Loads `file` into `slot` (at most once) and makes its object; a module without the
// export, or whose export makes nothing, is freed again.
template <class T>
T* CreateFromModule(const char* file, std::unique_ptr<win::Module>& slot) {
  // A module kept from an earlier call is reused rather than loaded twice.
  if (!slot) slot = win::Module::Load(file);
  if (!slot) return nullptr;
  auto create = reinterpret_cast<dui::SCreateInstanceFn>(slot->Symbol(dui::kCreateInstanceExport));
  void* object = nullptr;
  // Freeing the module here leaves the slot empty, so a later call tries loading again.
  if (!create || !create(&object) || !object) {
    slot.reset();
    return nullptr;
  }
  return static_cast<T*>(object);
}

}  // namespace

ToolkitModules::~ToolkitModules() {
  package_.reset();
  if (render_) render_->Release();
  if (decoder_) decoder_->Release();
  zip_module_.reset();
  render_module_.reset();
  decoder_module_.reset();
}

bool ToolkitModules::LoadEngines() {
  if (!decoder_) decoder_ = CreateFromModule<dui::IImgDecoderFactory>(kImgDecoderModule, decoder_module_);
  if (!render_) render_ = CreateFromModule<dui::IRenderFactory>(kRenderModule, render_module_);
  if (!decoder_ || !render_) return false;
  // The factory gets the decoder only when both exist, so a half-loaded pair is never linked.
  render_->SetImgDecoderFactory(decoder_);
  return true;
}

std::shared_ptr<dui::IResProvider> ToolkitModules::OpenZipPackage(const QString& type, const QString& name) {
  if (!package_) {
    dui::IResPackageObject* object = CreateFromModule<dui::IResPackageObject>(kZipProviderModule, zip_module_);
    if (!object) return nullptr;
    // The deleter calls Release rather than delete, since the module made the object; the
    // destructor resets package_ before zip_module_.
    package_.reset(object, [](dui::IResPackageObject* p) { p->Release(); });
    if (!package_->InitFromExeResource(type, name)) {
      package_.reset();
      return nullptr;
    }
  }
  return package_;
}

}  // namespace qr::launcher
