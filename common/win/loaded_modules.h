// The modules (executable and shared libraries) mapped in this process, listed from
// /proc/self/maps and their mapped ELF headers into caller-provided storage, so a crash
// handler can list them without allocating and without the loader's lock (which another
// thread may hold, inside dlopen, dlclose or dl_iterate_phdr, when this one crashes).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qr::win {

struct LoadedModule {
  uintptr_t base = 0;  // address of its first loaded byte (where its ELF header lies)
  uintptr_t end = 0;   // one past its last loaded byte
  uintptr_t bias = 0;  // load address minus link-time address
  const char* path = "";  // full path of the mapped file ("[vdso]" for the kernel's)
  uint8_t build_id[64] = {};
  size_t build_id_size = 0;  // 0 when the module carries no GNU build-id note
};

// Fills `modules` in address order and returns how many were written. The paths are
// copied into `names` (NUL-terminated; a path that no longer fits is cut). Only
// system calls, no allocation, no lock: callable from a fatal-signal handler.
size_t ListLoadedModules(LoadedModule* modules, size_t capacity, char* names, size_t names_size);

// The module whose range holds `address`, or null.
const LoadedModule* FindModule(const LoadedModule* modules, size_t count, uintptr_t address);

}  // namespace qr::win
