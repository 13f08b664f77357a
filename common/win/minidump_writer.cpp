#include "common/win/minidump_writer.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "common/win/fixed_text.h"

namespace win {
namespace {

constexpr uint32_t kSignature = 0x504d444d;  // "MDMP"
constexpr uint32_t kVersion = 0xa793;
constexpr uint32_t kThreadListStream = 3;
constexpr uint32_t kModuleListStream = 4;
constexpr uint32_t kMemoryListStream = 5;
constexpr uint32_t kExceptionStream = 6;
constexpr uint32_t kSystemInfoStream = 7;
constexpr uint32_t kMiscInfoStream = 15;
constexpr uint32_t kLinuxMapsStream = 0x47670009;  // the Linux extension: /proc/self/maps
constexpr size_t kStreamCount = 7;
constexpr uint32_t kCodeViewBuildId = 0x4270454c;  // CodeView record holding an ELF build-id
constexpr uint16_t kArchitectureAmd64 = 9;
constexpr uint32_t kPlatformLinux = 0x8201;
constexpr uint32_t kMiscProcessId = 1;

constexpr size_t kHeaderSize = 32;
constexpr size_t kDirectoryEntrySize = 12;
constexpr size_t kContextSize = 1232;
constexpr size_t kThreadSize = 48;
constexpr size_t kModuleSize = 108;
constexpr size_t kMemoryDescriptorSize = 16;
constexpr size_t kExceptionStreamSize = 168;
constexpr size_t kSystemInfoSize = 56;
constexpr size_t kMiscInfoSize = 24;

// Below the stack pointer lies the red zone a leaf function may use without moving it.
constexpr uintptr_t kRedZone = 128;
constexpr size_t kMaxStackBytes = 1024 * 1024;
constexpr size_t kStackBytesWithoutMapping = 32 * 1024;
constexpr size_t kCodeBytesAroundPc = 256;
constexpr size_t kMaxModules = 1024;
constexpr size_t kMaxNameUnits = 1024;

// Little-endian fields written into a byte buffer at fixed offsets.
class Fields {
 public:
  Fields(uint8_t* data, size_t size) : data_(data) { std::memset(data, 0, size); }
  void U8(size_t at, uint8_t v) { data_[at] = v; }
  void U16(size_t at, uint16_t v) { Put(at, v, 2); }
  void U32(size_t at, uint32_t v) { Put(at, v, 4); }
  void U64(size_t at, uint64_t v) { Put(at, v, 8); }

 private:
  void Put(size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) data_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  uint8_t* data_;
};

struct Location {
  uint32_t size = 0;
  uint32_t rva = 0;
};

// The dump file, written front to back; the header and directory are filled in last.
class DumpFile {
 public:
  explicit DumpFile(int fd) : fd_(fd) {}
  bool ok() const { return ok_; }
  uint64_t end() const { return end_; }
  void Skip(size_t size) { end_ += size; }

  Location Append(const void* data, size_t size) {
    Location where{static_cast<uint32_t>(size), static_cast<uint32_t>(end_)};
    WriteAt(end_, data, size);
    end_ += size;
    if (end_ > UINT32_MAX) ok_ = false;  // every reference in the format is 32-bit
    return where;
  }

  void WriteAt(uint64_t offset, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (ok_ && size > 0) {
      const ssize_t n = pwrite(fd_, p, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok_ = false;
        break;
      }
      p += n;
      offset += static_cast<uint64_t>(n);
      size -= static_cast<size_t>(n);
    }
  }

 private:
  int fd_;
  uint64_t end_ = 0;
  bool ok_ = true;
};

// Copies this process's memory without faulting; the bytes copied (0 when unreadable).
size_t CopyMemory(void* to, uintptr_t from, size_t size) {
  iovec local{to, size};
  iovec remote{reinterpret_cast<void*>(from), size};
  const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// Appends a range of memory; unreadable parts are written as zeros.
Location AppendMemory(DumpFile& file, uintptr_t start, size_t size, char* scratch,
                      size_t scratch_size) {
  Location where{static_cast<uint32_t>(size), static_cast<uint32_t>(file.end())};
  for (size_t done = 0; done < size && file.ok();) {
    const size_t n = size - done < scratch_size ? size - done : scratch_size;
    const size_t copied = CopyMemory(scratch, start + done, n);
    if (copied < n) std::memset(scratch + copied, 0, n - copied);
    file.Append(scratch, n);
    done += n;
  }
  return where;
}

// Reads the first two fields ("start-end") of each line of /proc/self/maps as it streams
// by, to find the first mapping that ends above an address: the one holding it or, for a
// stack pointer that ran past the end of its stack, the stack just above it.
class MapsScanner {
 public:
  explicit MapsScanner(uintptr_t wanted) : wanted_(wanted) {}
  void Feed(const char* text, size_t size) {
    for (size_t i = 0; i < size; ++i) Take(text[i]);
  }
  bool found() const { return found_; }
  uintptr_t found_end() const { return found_end_; }

 private:
  static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }
  void Take(char c) {
    if (c == '\n') {
      field_ = 0;
      start_ = end_ = 0;
      return;
    }
    if (field_ == 0) {
      if (c == '-') field_ = 1;
      else if (HexValue(c) >= 0) start_ = start_ * 16 + static_cast<uintptr_t>(HexValue(c));
    } else if (field_ == 1) {
      if (HexValue(c) >= 0) {
        end_ = end_ * 16 + static_cast<uintptr_t>(HexValue(c));
      } else {
        field_ = 2;
        if (!found_ && wanted_ < end_) {
          found_ = true;
          found_end_ = end_;
        }
      }
    }
  }

  uintptr_t wanted_;
  int field_ = 0;
  uintptr_t start_ = 0;
  uintptr_t end_ = 0;
  bool found_ = false;
  uintptr_t found_end_ = 0;
};

Location AppendMaps(DumpFile& file, MapsScanner& scanner, char* scratch, size_t scratch_size) {
  Location where{0, static_cast<uint32_t>(file.end())};
  int fd;
  do {
    fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return where;
  for (;;) {
    const ssize_t n = read(fd, scratch, scratch_size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    scanner.Feed(scratch, static_cast<size_t>(n));
    file.Append(scratch, static_cast<size_t>(n));
    where.size += static_cast<uint32_t>(n);
  }
  close(fd);
  return where;
}

// A length-prefixed UTF-16 string with a terminator, the format's form of text.
uint32_t AppendString(DumpFile& file, const char* utf8, char* scratch, size_t scratch_size) {
  auto* units = reinterpret_cast<uint8_t*>(scratch) + 4;
  const size_t max_units = (scratch_size - 6) / 2 < kMaxNameUnits ? (scratch_size - 6) / 2 : kMaxNameUnits;
  size_t count = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
  while (*s != 0 && count + 2 <= max_units) {
    uint32_t c = *s++;
    int more = 0;
    if (c >= 0xF0) { c &= 0x07; more = 3; }
    else if (c >= 0xE0) { c &= 0x0F; more = 2; }
    else if (c >= 0xC0) { c &= 0x1F; more = 1; }
    else if (c >= 0x80) { c = 0xFFFD; }
    for (; more > 0; --more) {
      if ((*s & 0xC0) != 0x80) { c = 0xFFFD; break; }
      c = (c << 6) | (*s++ & 0x3F);
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      const uint16_t high = static_cast<uint16_t>(0xD800 + (c >> 10));
      const uint16_t low = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
      units[2 * count] = static_cast<uint8_t>(high);
      units[2 * count + 1] = static_cast<uint8_t>(high >> 8);
      units[2 * count + 2] = static_cast<uint8_t>(low);
      units[2 * count + 3] = static_cast<uint8_t>(low >> 8);
      count += 2;
    } else {
      units[2 * count] = static_cast<uint8_t>(c);
      units[2 * count + 1] = static_cast<uint8_t>(c >> 8);
      ++count;
    }
  }
  units[2 * count] = units[2 * count + 1] = 0;
  Fields(reinterpret_cast<uint8_t*>(scratch), 4).U32(0, static_cast<uint32_t>(count * 2));
  return file.Append(scratch, 4 + count * 2 + 2).rva;
}

// The register context in the format's AMD64 layout (the one debuggers read for x86-64).
void FillContext(uint8_t* out, const ucontext_t* uc) {
  Fields f(out, kContextSize);
#if defined(__x86_64__)
  constexpr uint32_t kAmd64 = 0x00100000;
  constexpr uint32_t kControl = 1, kInteger = 2, kSegments = 4, kFloatingPoint = 8;
  f.U32(48, kAmd64 | kControl | kInteger | kSegments | kFloatingPoint);
  const greg_t* r = uc->uc_mcontext.gregs;
  const auto csgsfs = static_cast<uint64_t>(r[REG_CSGSFS]);
  f.U16(56, static_cast<uint16_t>(csgsfs));        // cs
  f.U16(62, static_cast<uint16_t>(csgsfs >> 32));  // fs
  f.U16(64, static_cast<uint16_t>(csgsfs >> 16));  // gs
  f.U32(68, static_cast<uint32_t>(r[REG_EFL]));
  const int order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                       REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15,
                       REG_RIP};
  for (size_t i = 0; i < sizeof order / sizeof order[0]; ++i) {
    f.U64(120 + 8 * i, static_cast<uint64_t>(r[order[i]]));
  }
  if (uc->uc_mcontext.fpregs != nullptr) {
    // The kernel saves the x87/SSE state in the FXSAVE layout the format also uses.
    std::memcpy(out + 256, uc->uc_mcontext.fpregs, 512);
    uint32_t mxcsr;
    std::memcpy(&mxcsr, out + 256 + 24, 4);
    f.U32(52, mxcsr);
  }
#else
  (void)uc;
#endif
}

void FillSystemInfo(uint8_t* out, const MinidumpInput& input, uint32_t csd_rva) {
  Fields f(out, kSystemInfoSize);
  f.U16(0, kArchitectureAmd64);
  f.U8(6, static_cast<uint8_t>(input.processor_count > 255 ? 255 : input.processor_count));
  // Kernel release "6.1.0-18-amd64" as major, minor, build.
  uint32_t parts[3] = {0, 0, 0};
  const char* p = input.system ? input.system->release : "";
  for (int i = 0; i < 3 && *p; ++i) {
    while (*p >= '0' && *p <= '9') parts[i] = parts[i] * 10 + static_cast<uint32_t>(*p++ - '0');
    if (*p != '.') break;
    ++p;
  }
  f.U32(8, parts[0]);
  f.U32(12, parts[1]);
  f.U32(16, parts[2]);
  f.U32(20, kPlatformLinux);
  f.U32(24, csd_rva);
#if defined(__x86_64__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    f.U32(32, b);
    f.U32(36, d);
    f.U32(40, c);
  }
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    const unsigned family = (a >> 8) & 0xF;
    const unsigned model = ((a >> 4) & 0xF) | (family >= 6 ? ((a >> 12) & 0xF0) : 0);
    f.U16(2, static_cast<uint16_t>(family == 0xF ? family + ((a >> 20) & 0xFF) : family));
    f.U16(4, static_cast<uint16_t>((model << 8) | (a & 0xF)));
    f.U32(44, a);
    f.U32(48, d);
  }
#endif
}

}  // namespace

bool WriteMinidumpFile(const char* path, const MinidumpInput& input) {
  if (input.signal == nullptr || input.signal->context == nullptr || input.scratch == nullptr ||
      input.scratch_size < 4096) {
    return false;
  }
  int fd;
  do {
    fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;

  const FatalSignal& signal = *input.signal;
  char* scratch = input.scratch;
  const size_t scratch_size = input.scratch_size;
  DumpFile file(fd);
  file.Skip(kHeaderSize + kStreamCount * kDirectoryEntrySize);

  uint8_t context[kContextSize];
  FillContext(context, signal.context);
  const Location context_at = file.Append(context, sizeof context);

  MapsScanner scanner(signal.sp);
  const Location maps_at = AppendMaps(file, scanner, scratch, scratch_size);

  const uintptr_t stack_start = signal.sp - kRedZone;
  size_t stack_size = kStackBytesWithoutMapping;
  if (scanner.found() && scanner.found_end() > stack_start) {
    stack_size = scanner.found_end() - stack_start;
    if (stack_size > kMaxStackBytes) stack_size = kMaxStackBytes;
  }
  const Location stack_at = AppendMemory(file, stack_start, stack_size, scratch, scratch_size);

  // The code around the faulting instruction, when it is readable (a jump to a bad
  // address leaves none).
  const uintptr_t code_start = signal.pc > kCodeBytesAroundPc / 2 ? signal.pc - kCodeBytesAroundPc / 2 : 0;
  uint8_t code_probe[1];
  const bool have_code = CopyMemory(code_probe, signal.pc, 1) == 1 &&
                         CopyMemory(code_probe, code_start, 1) == 1 &&
                         CopyMemory(code_probe, code_start + kCodeBytesAroundPc - 1, 1) == 1;
  Location code_at;
  if (have_code) code_at = AppendMemory(file, code_start, kCodeBytesAroundPc, scratch, scratch_size);

  // The kernel's full name, in the place of a service-pack text.
  char full_name[sizeof(SystemNames::system) + sizeof(SystemNames::release) + sizeof(SystemNames::version) + 4];
  FixedText name_text(full_name, sizeof full_name);
  if (input.system) {
    name_text.Add(input.system->system).AddChar(' ').Add(input.system->release).AddChar(' ').Add(input.system->version);
  }
  const uint32_t csd_rva = AppendString(file, full_name, scratch, scratch_size);

  const size_t module_count = input.module_count < kMaxModules ? input.module_count : kMaxModules;
  uint32_t name_rva[kMaxModules];
  Location cv_at[kMaxModules];
  for (size_t i = 0; i < module_count; ++i) {
    const LoadedModule& m = input.modules[i];
    name_rva[i] = AppendString(file, m.path, scratch, scratch_size);
    cv_at[i] = Location{};
    if (m.build_id_size > 0) {
      uint8_t record[4 + sizeof m.build_id];
      Fields(record, 4).U32(0, kCodeViewBuildId);
      std::memcpy(record + 4, m.build_id, m.build_id_size);
      cv_at[i] = file.Append(record, 4 + m.build_id_size);
    }
  }

  // Thread list: the crashing thread with its stack. (The other threads' registers can
  // only be read by a tracer from outside the process.)
  uint8_t thread_list[4 + kThreadSize];
  {
    Fields f(thread_list, sizeof thread_list);
    f.U32(0, 1);
    f.U32(4, static_cast<uint32_t>(signal.thread_id));
    f.U64(4 + 16, 0);
    f.U64(4 + 24, stack_start);
    f.U32(4 + 32, stack_at.size);
    f.U32(4 + 36, stack_at.rva);
    f.U32(4 + 40, context_at.size);
    f.U32(4 + 44, context_at.rva);
  }
  const Location threads_at = file.Append(thread_list, sizeof thread_list);

  uint8_t count_field[4];
  Fields(count_field, 4).U32(0, static_cast<uint32_t>(module_count));
  Location modules_at = file.Append(count_field, 4);
  for (size_t i = 0; i < module_count; ++i) {
    const LoadedModule& m = input.modules[i];
    uint8_t entry[kModuleSize];
    Fields f(entry, sizeof entry);
    f.U64(0, m.base);
    f.U32(8, static_cast<uint32_t>(m.end - m.base));
    f.U32(20, name_rva[i]);
    f.U32(76, cv_at[i].size);
    f.U32(80, cv_at[i].rva);
    file.Append(entry, sizeof entry);
  }
  modules_at.size = static_cast<uint32_t>(4 + module_count * kModuleSize);

  uint8_t memory_list[4 + 2 * kMemoryDescriptorSize];
  {
    Fields f(memory_list, sizeof memory_list);
    f.U32(0, have_code ? 2 : 1);
    f.U64(4, stack_start);
    f.U32(12, stack_at.size);
    f.U32(16, stack_at.rva);
    if (have_code) {
      f.U64(20, code_start);
      f.U32(28, code_at.size);
      f.U32(32, code_at.rva);
    }
  }
  const Location memory_at =
      file.Append(memory_list, 4 + (have_code ? 2 : 1) * kMemoryDescriptorSize);

  // The exception: the signal number as its code, si_code as its flags and the
  // faulting address, as Linux minidumps record a signal.
  uint8_t exception[kExceptionStreamSize];
  {
    Fields f(exception, sizeof exception);
    f.U32(0, static_cast<uint32_t>(signal.thread_id));
    f.U32(8, static_cast<uint32_t>(signal.number));
    f.U32(12, static_cast<uint32_t>(signal.code));
    f.U64(24, signal.fault_address);
    f.U32(160, context_at.size);
    f.U32(164, context_at.rva);
  }
  const Location exception_at = file.Append(exception, sizeof exception);

  uint8_t system_info[kSystemInfoSize];
  FillSystemInfo(system_info, input, csd_rva);
  const Location system_at = file.Append(system_info, sizeof system_info);

  uint8_t misc[kMiscInfoSize];
  {
    Fields f(misc, sizeof misc);
    f.U32(0, kMiscInfoSize);
    f.U32(4, kMiscProcessId);
    f.U32(8, static_cast<uint32_t>(getpid()));
  }
  const Location misc_at = file.Append(misc, sizeof misc);

  const struct {
    uint32_t type;
    Location at;
  } streams[kStreamCount] = {
      {kThreadListStream, threads_at}, {kModuleListStream, modules_at},
      {kMemoryListStream, memory_at},  {kExceptionStream, exception_at},
      {kSystemInfoStream, system_at},  {kMiscInfoStream, misc_at},
      {kLinuxMapsStream, maps_at},
  };
  uint8_t head[kHeaderSize + kStreamCount * kDirectoryEntrySize];
  {
    Fields f(head, sizeof head);
    f.U32(0, kSignature);
    f.U32(4, kVersion);
    f.U32(8, kStreamCount);
    f.U32(12, kHeaderSize);
    f.U32(20, static_cast<uint32_t>(time(nullptr)));
    for (size_t i = 0; i < kStreamCount; ++i) {
      const size_t at = kHeaderSize + i * kDirectoryEntrySize;
      f.U32(at, streams[i].type);
      f.U32(at + 4, streams[i].at.size);
      f.U32(at + 8, streams[i].at.rva);
    }
  }
  file.WriteAt(0, head, sizeof head);

  const bool ok = file.ok();
  close(fd);
  if (!ok) unlink(path);
  return ok;
}

}  // namespace win
