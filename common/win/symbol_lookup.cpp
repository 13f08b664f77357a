/*
 * Names the function at a run-time address by reading the module's ELF file with open and pread
 * into fixed stack buffers. LookUpSymbol tries the module's own file first, then the build-id
 * debug file. For each file, LookUpInFile checks the 64-bit ELF header, then scans every SYMTAB
 * section before any DYNSYM one. FindInTable reads each table in chunks and keeps the covering
 * function symbol that starts highest. The winner's name is read from the string table linked to
 * its section and demangled when possible.
 */
#include "common/win/symbol_lookup.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace qr::win {
namespace {

// Names are cut to 1023 bytes so the terminating NUL always fits in the buffer.
constexpr size_t kMaxNameBytes = 1024;
// With 24-byte symbols, one chunk takes 3072 bytes of stack.
constexpr size_t kSymbolsPerRead = 128;

class ElfFile {
 public:
  // The open is retried on EINTR; a failed open leaves fd_ at -1, and every ReadAt on it returns
  // false.
  explicit ElfFile(const char* path) {
    do {
      fd_ = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
  }
  ~ElfFile() {
    if (fd_ >= 0) close(fd_);
  }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  // pread may return fewer bytes than asked, so it loops; a return of 0 (end of file) counts as
  // failure, so a short file never leaves part of `out` unset.
  bool ReadAt(uint64_t offset, void* out, size_t size) const {
    if (fd_ < 0) return false;
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pread(fd_, static_cast<char*>(out) + done, size - done,
                              static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_ = -1;
};

struct Match {
  bool found = false;
  Elf64_Sym symbol{};
  Elf64_Shdr strings{};
};

// A header whose section entries differ in size from Elf64_Shdr is refused, so another layout is
// never misread.
bool ReadSection(const ElfFile& file, const Elf64_Ehdr& header, unsigned index, Elf64_Shdr* out) {
  if (index >= header.e_shnum || header.e_shentsize != sizeof(Elf64_Shdr)) return false;
  return file.ReadAt(header.e_shoff + uint64_t{index} * sizeof(Elf64_Shdr), out, sizeof *out);
}

// The function symbol of one table whose extent holds `link_address`.
Match FindInTable(const ElfFile& file, const Elf64_Ehdr& header, const Elf64_Shdr& table,
                  uint64_t link_address) {
  Match match;
  if (table.sh_entsize != sizeof(Elf64_Sym) ||
      !ReadSection(file, header, table.sh_link, &match.strings)) {
    return match;
  }
  // A partial trailing entry is ignored because the division rounds down.
  const uint64_t count = table.sh_size / sizeof(Elf64_Sym);
  Elf64_Sym chunk[kSymbolsPerRead];
  for (uint64_t first = 0; first < count; first += kSymbolsPerRead) {
    const uint64_t n = count - first < kSymbolsPerRead ? count - first : kSymbolsPerRead;
    if (!file.ReadAt(table.sh_offset + first * sizeof(Elf64_Sym), chunk, n * sizeof(Elf64_Sym))) {
      return match;
    }
    for (uint64_t i = 0; i < n; ++i) {
      const Elf64_Sym& s = chunk[i];
      const unsigned type = ELF64_ST_TYPE(s.st_info);
      if ((type != STT_FUNC && type != STT_GNU_IFUNC) || s.st_shndx == SHN_UNDEF) continue;
      // Only a symbol whose extent covers the address names it; the nearest symbol below
      // could be any hidden function after it.
      if (link_address < s.st_value || link_address - s.st_value >= s.st_size) continue;
      // When several symbols cover the address, the one starting latest wins; on equal starts the
      // first one seen is kept.
      if (!match.found || s.st_value > match.symbol.st_value) {
        match.found = true;
        match.symbol = s;
      }
    }
  }
  return match;
}

bool LookUpInFile(const char* path, const LoadedModule& module, uintptr_t address,
                  FixedText& name, uintptr_t* start) {
  ElfFile file(path);
  Elf64_Ehdr header{};
  if (!file.ReadAt(0, &header, sizeof header)) return false;
  if (header.e_ident[EI_MAG0] != ELFMAG0 || header.e_ident[EI_MAG1] != ELFMAG1 ||
      header.e_ident[EI_MAG2] != ELFMAG2 || header.e_ident[EI_MAG3] != ELFMAG3 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    return false;
  }
  // Symbol values are link-time addresses. With a bias of 0x7f0000000000, the address
  // 0x7f0000001234 is compared as 0x1234.
  const uint64_t link_address = address - module.bias;
  Match match;
  // A .dynsym table is searched only when no .symtab section holds a covering symbol.
  for (uint32_t wanted : {uint32_t{SHT_SYMTAB}, uint32_t{SHT_DYNSYM}}) {
    for (unsigned i = 0; i < header.e_shnum && !match.found; ++i) {
      Elf64_Shdr section{};
      if (!ReadSection(file, header, i, &section) || section.sh_type != wanted) continue;
      match = FindInTable(file, header, section, link_address);
    }
    if (match.found) break;
  }
  // A name offset outside its string table is refused before it is used to read.
  if (!match.found || match.symbol.st_name >= match.strings.sh_size) return false;

  char raw[kMaxNameBytes];
  // Reads from the name to the end of the string table, capped at 1023 bytes; for example, sh_size
  // 5000 and st_name 4990 give 10 bytes. The name itself ends at its own NUL inside them.
  uint64_t length = match.strings.sh_size - match.symbol.st_name;
  if (length > sizeof raw - 1) length = sizeof raw - 1;
  if (!file.ReadAt(match.strings.sh_offset + match.symbol.st_name, raw, length)) return false;
  raw[length] = '\0';
  // An empty name counts as a failure, so LookUpSymbol still tries the debug file.
  if (raw[0] == '\0') return false;
  if (!DemangleInto(raw, name)) name.Add(raw);
  *start = match.symbol.st_value + module.bias;
  return true;
}

// Where the system keeps the separate debug file of a module: named after its build-id.
bool DebugFilePath(const LoadedModule& module, FixedText& path) {
  // The first build-id byte names the directory and the rest the file: bytes ab cd ef give
  // /usr/lib/debug/.build-id/ab/cdef.debug.
  if (module.build_id_size < 2) return false;
  path.Add("/usr/lib/debug/.build-id/").AddHex(module.build_id[0], 2, false).AddChar('/');
  for (size_t i = 1; i < module.build_id_size; ++i) path.AddHex(module.build_id[i], 2, false);
  path.Add(".debug");
  return !path.Truncated();
}

}  // namespace

bool LookUpSymbol(const LoadedModule& module, uintptr_t address, FixedText& name, uintptr_t* start) {
  if (module.path == nullptr || module.path[0] != '/') return false;  // no file (vdso)
  if (LookUpInFile(module.path, module, address, name, start)) return true;
  // Installed libraries keep only their exported names; their debug files have the rest.
  char debug_path[256];
  // If the path does not fit in the 256 bytes, Truncated makes DebugFilePath fail and no file is
  // opened.
  FixedText path(debug_path, sizeof debug_path);
  return DebugFilePath(module, path) && LookUpInFile(debug_path, module, address, name, start);
}

}  // namespace qr::win
