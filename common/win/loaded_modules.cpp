#include "common/win/loaded_modules.h"

#include <elf.h>
#include <link.h>

namespace qr::win {
namespace {

struct Listing {
  LoadedModule* modules;
  size_t capacity;
  size_t count;
  const char* executable_path;
};

uintptr_t AlignUp4(uintptr_t n) { return (n + 3) & ~uintptr_t{3}; }

// Copies the GNU build-id from the module's note segments (they are mapped in memory).
void ReadBuildId(const dl_phdr_info* info, LoadedModule& module) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) continue;
    uintptr_t p = info->dlpi_addr + ph.p_vaddr;
    const uintptr_t end = p + ph.p_memsz;
    while (p + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
      const uintptr_t name = p + sizeof(ElfW(Nhdr));
      const uintptr_t desc = name + AlignUp4(note->n_namesz);
      const uintptr_t next = desc + AlignUp4(note->n_descsz);
      if (next > end || next <= p) break;
      const char* n = reinterpret_cast<const char*>(name);
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && n[0] == 'G' && n[1] == 'N' &&
          n[2] == 'U' && n[3] == '\0') {
        size_t size = note->n_descsz;
        if (size > sizeof module.build_id) size = sizeof module.build_id;
        const auto* bytes = reinterpret_cast<const uint8_t*>(desc);
        for (size_t k = 0; k < size; ++k) module.build_id[k] = bytes[k];
        module.build_id_size = size;
        return;
      }
      p = next;
    }
  }
}

int AddModule(dl_phdr_info* info, size_t, void* data) {
  auto* listing = static_cast<Listing*>(data);
  if (listing->count >= listing->capacity) return 1;  // full: stop
  uintptr_t low = UINTPTR_MAX;
  uintptr_t high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const uintptr_t start = ph.p_vaddr & ~(uintptr_t{4095});
    if (start < low) low = start;
    if (ph.p_vaddr + ph.p_memsz > high) high = ph.p_vaddr + ph.p_memsz;
  }
  if (low == UINTPTR_MAX) return 0;  // nothing mapped
  LoadedModule& module = listing->modules[listing->count++];
  module = LoadedModule{};
  module.bias = info->dlpi_addr;
  module.base = info->dlpi_addr + low;
  module.end = info->dlpi_addr + high;
  const bool unnamed = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
  module.path = unnamed ? listing->executable_path : info->dlpi_name;
  if (module.path == nullptr) module.path = "";
  ReadBuildId(info, module);
  return 0;
}

}  // namespace

size_t ListLoadedModules(LoadedModule* modules, size_t capacity, const char* executable_path) {
  Listing listing{modules, capacity, 0, executable_path};
  dl_iterate_phdr(AddModule, &listing);
  return listing.count;
}

const LoadedModule* FindModule(const LoadedModule* modules, size_t count, uintptr_t address) {
  for (size_t i = 0; i < count; ++i) {
    if (address >= modules[i].base && address < modules[i].end) return &modules[i];
  }
  return nullptr;
}

}  // namespace qr::win
