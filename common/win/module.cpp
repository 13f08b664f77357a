/*
 * Loads shared libraries with dlopen, binding symbols at once and keeping them local; a bare name
 * is tried beside the executable first.
 */
#include "common/win/module.h"

#include <dlfcn.h>

#include "common/win/folders.h"

namespace qr::win {

std::unique_ptr<Module> Module::Load(const std::string& name) {
  if (name.empty()) return nullptr;
  void* handle = nullptr;
  if (name.find('/') == std::string::npos) {
    const std::string beside = ExecutableFolder() + "/" + name;
    if (PathExists(beside)) handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!handle) handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  return std::unique_ptr<Module>(new Module(handle));
}

Module::~Module() { dlclose(handle_); }

void* Module::Symbol(const std::string& name) const {
  // Clears any earlier error so a caller can tell a null symbol value from a failed lookup.
  dlerror();
  return dlsym(handle_, name.c_str());
}

}  // namespace qr::win
