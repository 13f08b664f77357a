/*
 * Lists the ELF modules mapped into this process without allocating. ListLoadedModules streams
 * /proc/self/maps through a fixed buffer and splits it into lines for ParseMapsLine, and
 * Listing::Take starts a module at each readable file mapping from offset 0 whose ELF header
 * ReadModuleAt accepts. Headers, program headers and build-id notes are read with
 * process_vm_readv, so an unreadable address fails instead of faulting. Executable mappings inside
 * a listed module mark it as having code, and only such modules survive the final pass, which
 * FindModule then searches.
 */
#include "common/win/loaded_modules.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace qr::win {
namespace {

constexpr size_t kMaxModulesSeen = 1024;
constexpr uintptr_t kPageMask = 4095;

// Note names and descriptors are padded to 4 bytes: 5 becomes 8, while 4 stays 4.
uintptr_t AlignUp4(uintptr_t n) { return (n + 3) & ~uintptr_t{3}; }

// Copies memory of this process without faulting: false when it is not all readable.
bool CopySafely(uintptr_t address, void* out, size_t size) {
  iovec local{out, size};
  iovec remote{reinterpret_cast<void*>(address), size};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
struct MapsLine {
  uintptr_t start = 0;
  uintptr_t end = 0;
  uint64_t offset = 0;
  bool readable = false;
  bool executable = false;
  const char* path = nullptr;  // null for anonymous mappings
  size_t path_size = 0;
};

const char* ParseHex(const char* p, const char* end, uint64_t& value) {
  value = 0;
  for (; p < end; ++p) {
    const char c = *p;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else break;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return p;
}

const char* SkipField(const char* p, const char* end) {
  while (p < end && *p != ' ') ++p;
  while (p < end && *p == ' ') ++p;
  return p;
}

bool ParseMapsLine(const char* p, const char* end, MapsLine& line) {
  uint64_t start = 0, stop = 0, offset = 0;
  p = ParseHex(p, end, start);
  if (p >= end || *p != '-') return false;
  p = ParseHex(p + 1, end, stop);
  // After the end address come a space and the four permission characters in "rwxp" order, so p[1]
  // is the read flag and p[3] the execute flag.
  if (end - p < 5 || *p != ' ') return false;
  line.start = static_cast<uintptr_t>(start);
  line.end = static_cast<uintptr_t>(stop);
  line.readable = p[1] == 'r';
  line.executable = p[3] == 'x';
  p = SkipField(p + 1, end);  // permissions
  p = ParseHex(p, end, offset);
  line.offset = offset;
  p = SkipField(p, end);  // the rest of the offset (none)
  p = SkipField(p, end);  // device
  p = SkipField(p, end);  // inode
  // Whatever follows the inode is the path, which may be a bracketed name such as [vdso].
  line.path = p < end ? p : nullptr;
  line.path_size = static_cast<size_t>(end - p);
  return true;
}

// Copies the GNU build-id from the module's note segments (mapped with the module).
void ReadBuildId(const ElfW(Phdr)* phdrs, int count, uintptr_t bias, LoadedModule& module) {
  for (int i = 0; i < count; ++i) {
    const ElfW(Phdr)& ph = phdrs[i];
    if (ph.p_type != PT_NOTE) continue;
    uintptr_t p = bias + ph.p_vaddr;
    const uintptr_t end = p + ph.p_memsz;
    while (p + sizeof(ElfW(Nhdr)) <= end) {
      ElfW(Nhdr) note;
      if (!CopySafely(p, &note, sizeof note)) break;
      const uintptr_t name = p + sizeof(ElfW(Nhdr));
      const uintptr_t desc = name + AlignUp4(note.n_namesz);
      const uintptr_t next = desc + AlignUp4(note.n_descsz);
      // Stops at a note that overruns the segment or wraps the address around.
      if (next > end || next <= p) break;
      char n[4] = {};
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && CopySafely(name, n, 4) &&
          n[0] == 'G' && n[1] == 'N' && n[2] == 'U' && n[3] == '\0') {
        size_t size = note.n_descsz;
        // A longer build-id is cut to fit the buffer, and the first GNU build-id note ends the
        // search whether or not it could be copied.
        if (size > sizeof module.build_id) size = sizeof module.build_id;
        if (CopySafely(desc, module.build_id, size)) module.build_id_size = size;
        return;
      }
      p = next;
    }
  }
}

// A module starts where a file is mapped from its offset 0 with an ELF header; its range
// and link-time bias come from its program headers, as the loader laid them out.
bool ReadModuleAt(uintptr_t base, LoadedModule& module) {
  ElfW(Ehdr) header;
  if (!CopySafely(base, &header, sizeof header)) return false;
  if (header.e_ident[EI_MAG0] != ELFMAG0 || header.e_ident[EI_MAG1] != ELFMAG1 ||
      header.e_ident[EI_MAG2] != ELFMAG2 || header.e_ident[EI_MAG3] != ELFMAG3 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || (header.e_type != ET_EXEC && header.e_type != ET_DYN) ||
      header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum > 128) {
    return false;
  }
  // The header checks above cap e_phnum at 128, the size of this array.
  ElfW(Phdr) phdrs[128];
  if (!CopySafely(base + header.e_phoff, phdrs, header.e_phnum * sizeof(ElfW(Phdr)))) return false;
  uintptr_t low = UINTPTR_MAX;
  uintptr_t high = 0;
  for (int i = 0; i < header.e_phnum; ++i) {
    const ElfW(Phdr)& ph = phdrs[i];
    if (ph.p_type != PT_LOAD) continue;
    // Segment starts are rounded down to 4096-byte boundaries, so low is the lowest loaded page
    // and high is the end of the highest segment.
    const uintptr_t start = ph.p_vaddr & ~kPageMask;
    if (start < low) low = start;
    if (ph.p_vaddr + ph.p_memsz > high) high = ph.p_vaddr + ph.p_memsz;
  }
  if (low == UINTPTR_MAX || base < low) return false;
  // The bias is the load address minus the link address: a shared object linked at 0, mapped at
  // 0x7f0000000000 and with high 0x5000 gets bias 0x7f0000000000 and end 0x7f0000005000.
  module.bias = base - low;
  module.base = base;
  module.end = module.bias + high;
  ReadBuildId(phdrs, header.e_phnum, module.bias, module);
  return true;
}

struct Listing {
  LoadedModule* modules;
  size_t capacity;
  size_t count = 0;
  bool has_code[kMaxModulesSeen] = {};
  char* names;
  size_t names_left;

  const char* CopyName(const char* path, size_t size) {
    // Names are packed into the caller's buffer one after another, each cut to fit along with its
    // terminator; once the buffer is full, later modules get an empty name.
    if (names_left == 0) return "";
    if (size >= names_left) size = names_left - 1;
    char* copy = names;
    for (size_t i = 0; i < size; ++i) copy[i] = path[i];
    copy[size] = '\0';
    names += size + 1;
    names_left -= size + 1;
    return copy;
  }

  void Take(const MapsLine& line) {
    if (line.path == nullptr || line.path_size == 0) return;
    const bool file = line.path[0] == '/';
    // Only file paths and the 6-character "[vdso]" entry qualify.
    const bool vdso = line.path_size == 6 && line.path[0] == '[' && line.path[1] == 'v';
    if (!file && !vdso) return;
    if (line.executable) {
      // Code of a module already listed (the maps come in address order).
      for (size_t i = count; i-- > 0;) {
        if (line.start >= modules[i].base && line.start < modules[i].end) {
          has_code[i] = true;
          return;
        }
      }
    }
    // A module begins only at a readable mapping of file offset 0, and only while both capacity
    // and has_code have room.
    if (line.offset != 0 || !line.readable || count >= capacity || count >= kMaxModulesSeen) return;
    LoadedModule module;
    if (!ReadModuleAt(line.start, module)) return;
    module.path = CopyName(line.path, line.path_size);
    has_code[count] = line.executable;
    modules[count++] = module;
  }
};

}  // namespace

size_t ListLoadedModules(LoadedModule* modules, size_t capacity, char* names, size_t names_size) {
  Listing listing{modules, capacity, 0, {}, names, names_size};
  int fd;
  do {
    fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return 0;
  // Lines longer than the buffer (paths near PATH_MAX) are skipped whole.
  char buffer[8192];
  size_t held = 0;
  bool skipping = false;
  for (;;) {
    const ssize_t got = read(fd, buffer + held, sizeof buffer - held);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    held += static_cast<size_t>(got);
    size_t from = 0;
    for (size_t i = 0; i < held; ++i) {
      if (buffer[i] != '\n') continue;
      MapsLine line;
      // The line runs from from up to the newline, excluding it; a line whose start was dropped is
      // ignored once its newline arrives.
      if (!skipping && ParseMapsLine(buffer + from, buffer + i, line)) listing.Take(line);
      skipping = false;
      from = i + 1;
    }
    // A full buffer with no newline holds part of an over-long line, so it is dropped and the rest
    // of that line is skipped.
    if (from == 0 && held == sizeof buffer) {
      skipping = true;
      held = 0;
      continue;
    }
    // The unfinished line is moved to the front so that the next read can complete it.
    for (size_t i = from; i < held; ++i) buffer[i - from] = buffer[i];
    held -= from;
  }
  close(fd);
  // A file mapped from its start that holds no code is data, not a module.
  size_t kept = 0;
  for (size_t i = 0; i < listing.count; ++i) {
    // Compacting in place keeps the order, since kept never passes i.
    if (listing.has_code[i]) modules[kept++] = modules[i];
  }
  return kept;
}

const LoadedModule* FindModule(const LoadedModule* modules, size_t count, uintptr_t address) {
  for (size_t i = 0; i < count; ++i) {
    if (address >= modules[i].base && address < modules[i].end) return &modules[i];
  }
  return nullptr;
}

}  // namespace qr::win
