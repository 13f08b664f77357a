/*
 * Tries to load every library in kDirectXLibraries, going on past failures and holding the loaded
 * ones until return; true only when none failed.
 */
#include "launcher/dx_check.h"

#include <memory>
#include <vector>

#include "common/win/module.h"

namespace qr::launcher {

bool IsDirectX10Present() {
  std::vector<std::unique_ptr<win::Module>> loaded;
  bool all = true;
  for (const char* name : kDirectXLibraries) {
    std::unique_ptr<win::Module> module = win::Module::Load(name);
    if (module) {
      loaded.push_back(std::move(module));
    } else {
      all = false;
    }
  }
  return all;  // `loaded` frees each module once
}

}  // namespace qr::launcher
