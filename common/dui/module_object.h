// Toolkit modules: shared libraries that each make one kind of toolkit object. Every
// module exports the C function "SCreateInstance", which stores a new object in `*object`
// and returns true, or returns false and stores nothing. The caller knows the object's
// interface from the module it loaded (render: IRenderFactory, image decoder:
// IImgDecoderFactory, zip package: IResPackageObject) and gives it back with Release()
// before the module is unloaded.
#pragma once

namespace qr::dui {

using SCreateInstanceFn = bool (*)(void** object);
inline constexpr char kCreateInstanceExport[] = "SCreateInstance";

// The body of a module's SCreateInstance: a new `Object`, handed out as its `Interface`
// pointer; no exception leaves the module.
template <class Interface, class Object>
bool CreateModuleObject(void** object) noexcept {
  if (!object) return false;
  try {
    *object = static_cast<Interface*>(new Object());
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace qr::dui
