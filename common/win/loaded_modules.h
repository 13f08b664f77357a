// The modules (executable and shared libraries) loaded in this process, listed with
// dl_iterate_phdr into caller-provided storage, so a crash handler can list them without
// allocating.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qr::win {

struct LoadedModule {
  uintptr_t base = 0;  // address of its first loaded byte (where its ELF header lies)
  uintptr_t end = 0;   // one past its last loaded byte
  uintptr_t bias = 0;  // load address minus link-time address
  const char* path = "";  // full path as the loader knows it; the loader owns the text
  uint8_t build_id[64] = {};
  size_t build_id_size = 0;  // 0 when the module carries no GNU build-id note
};

// Fills `modules` in the loader's order (the executable first) and returns how many were
// written. `executable_path` stands for the executable, whose loader entry has no name.
size_t ListLoadedModules(LoadedModule* modules, size_t capacity, const char* executable_path);

// The module whose range holds `address`, or null.
const LoadedModule* FindModule(const LoadedModule* modules, size_t count, uintptr_t address);

}  // namespace qr::win
