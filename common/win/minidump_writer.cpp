/*
 * Builds a minidump in one pass from inside a fatal-signal handler. It first reserves room for the
 * header and stream directory. It then appends the register context, a copy of the maps, the stack
 * and code bytes, and each stream's data, keeping each piece's Location (size and offset) as it
 * goes. Lists that point at other data are appended after what they point to, so the offsets are
 * known when they are written. The header and directory are written back at offset zero last. All
 * buffers are fixed-size locals or the caller's scratch space.
 */
#include "common/win/minidump_writer.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "common/win/detail/minidump_file.h"
#include "common/win/fixed_text.h"

namespace qr::win {
namespace {

using minidump::AppendMaps;
using minidump::AppendMemory;
using minidump::AppendString;
using minidump::CopyMemory;
using minidump::DumpFile;
using minidump::Fields;
using minidump::Location;
using minidump::MapsScanner;

constexpr uint32_t kSignature = 0x504d444d;  // "MDMP"
constexpr uint32_t kVersion = 0xa793;
constexpr uint32_t kThreadListStream = 3;
constexpr uint32_t kModuleListStream = 4;
constexpr uint32_t kMemoryListStream = 5;
constexpr uint32_t kExceptionStream = 6;
constexpr uint32_t kSystemInfoStream = 7;
constexpr uint32_t kMiscInfoStream = 15;
constexpr uint32_t kLinuxMapsStream = 0x47670009;  // the Linux extension: /proc/self/maps
// Must equal the number of entries in the streams array in WriteMinidumpFile, since the header and
// directory are sized by it.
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
// The stack copy is capped at 1 MiB even when its mapping is larger; when no mapping holding sp is
// found, 32 KiB is taken.
constexpr size_t kMaxStackBytes = 1024 * 1024;
constexpr size_t kStackBytesWithoutMapping = 32 * 1024;
constexpr size_t kCodeBytesAroundPc = 256;
// Entries past this count are dropped, because the per-module name and build-id offsets are kept
// in fixed arrays on the handler's stack.
constexpr size_t kMaxModules = 1024;

// The register context in the format's AMD64 layout (the one debuggers read for x86-64).
void FillContext(uint8_t* out, const ucontext_t* uc) {
  Fields f(out, kContextSize);
#if defined(__x86_64__)
  constexpr uint32_t kAmd64 = 0x00100000;
  constexpr uint32_t kControl = 1, kInteger = 2, kSegments = 4, kFloatingPoint = 8;
  f.U32(48, kAmd64 | kControl | kInteger | kSegments | kFloatingPoint);
  const greg_t* r = uc->uc_mcontext.gregs;
  // REG_CSGSFS packs cs in bits 0-15, gs in bits 16-31 and fs in bits 32-47, as the shifts below
  // read it.
  const auto csgsfs = static_cast<uint64_t>(r[REG_CSGSFS]);
  f.U16(56, static_cast<uint16_t>(csgsfs));        // cs
  f.U16(62, static_cast<uint16_t>(csgsfs >> 32));  // fs
  f.U16(64, static_cast<uint16_t>(csgsfs >> 16));  // gs
  f.U32(68, static_cast<uint32_t>(r[REG_EFL]));
  // The format stores these registers 8 bytes apart from offset 120; for example, rsp (index 4)
  // lands at 120 + 32 = 152.
  const int order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                       REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15,
                       REG_RIP};
  for (size_t i = 0; i < sizeof order / sizeof order[0]; ++i) {
    f.U64(120 + 8 * i, static_cast<uint64_t>(r[order[i]]));
  }
  // When the kernel saved no FPU state, the float area and mxcsr are not written.
  if (uc->uc_mcontext.fpregs != nullptr) {
    // The kernel saves the x87/SSE state in the FXSAVE layout the format also uses.
    std::memcpy(out + 256, uc->uc_mcontext.fpregs, 512);
    uint32_t mxcsr;
    // The FXSAVE image keeps mxcsr at byte 24; it is copied into the context's own mxcsr field
    // too.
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
  // The count field is one byte, so counts above 255 are clamped.
  f.U8(6, static_cast<uint8_t>(input.processor_count > 255 ? 255 : input.processor_count));
  // Kernel release "6.1.0-18-amd64" as major, minor, build.
  uint32_t parts[3] = {0, 0, 0};
  const char* p = input.system ? input.system->release : "";
  // Each pass reads one run of digits, and anything but a dot stops the parse. So "6.1.0-18-amd64"
  // gives 6, 1, 0 and "5.10" gives 5, 10, 0.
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
  // Leaf 0 returns the vendor text in ebx, edx, ecx, which is the order they are stored in.
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    f.U32(32, b);
    f.U32(36, d);
    f.U32(40, c);
  }
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    const unsigned family = (a >> 8) & 0xF;
    // The extended model bits count from family 6 up, the extended family only at family 15. For
    // example, eax 0x000906EA gives family 6, model 0x9E and stepping 0xA, stored as 0x9E0A.
    const unsigned model = ((a >> 4) & 0xF) | (family >= 6 ? ((a >> 12) & 0xF0) : 0);
    f.U16(2, static_cast<uint16_t>(family == 0xF ? family + ((a >> 20) & 0xFF) : family));
    f.U16(4, static_cast<uint16_t>((model << 8) | (a & 0xF)));
    f.U32(44, a);
    f.U32(48, d);
  }
#endif
}

// A range of this process's memory saved in the dump.
struct MemoryRange {
  uint64_t start = 0;
  Location at;
};

// The crashing thread's stack, from just below its stack pointer to the top of its
// mapping (at most kMaxStackBytes).
MemoryRange AppendStack(DumpFile& file, const FatalSignal& signal, const MapsScanner& scanner,
                        const MinidumpInput& input) {
  MemoryRange stack;
  // Starting kRedZone below sp also keeps the data a leaf function left there.
  stack.start = signal.sp - kRedZone;
  size_t size = kStackBytesWithoutMapping;
  // The end of the mapping holding sp bounds the copy. With sp 8 KiB below that end, the size is
  // 8192 + 128 bytes.
  if (scanner.found() && scanner.found_end() > stack.start) {
    size = scanner.found_end() - stack.start;
    if (size > kMaxStackBytes) size = kMaxStackBytes;
  }
  stack.at = AppendMemory(file, stack.start, size, input.scratch, input.scratch_size);
  return stack;
}

// The code around the faulting instruction, when it is readable (a jump to a bad
// address leaves none: then the range is empty).
MemoryRange AppendCodeAroundPc(DumpFile& file, const FatalSignal& signal,
                               const MinidumpInput& input) {
  MemoryRange code;
  // Clamped at zero so a pc below 128 does not wrap around.
  code.start = signal.pc > kCodeBytesAroundPc / 2 ? signal.pc - kCodeBytesAroundPc / 2 : 0;
  uint8_t probe[1];
  // The pc and both ends of the window are probed first; if any of them can't be read, nothing is
  // appended and the Location stays empty.
  if (CopyMemory(probe, signal.pc, 1) == 1 && CopyMemory(probe, code.start, 1) == 1 &&
      CopyMemory(probe, code.start + kCodeBytesAroundPc - 1, 1) == 1) {
    code.at = AppendMemory(file, code.start, kCodeBytesAroundPc, input.scratch, input.scratch_size);
  }
  return code;
}

Location AppendSystemInfo(DumpFile& file, const MinidumpInput& input) {
  // The kernel's full name, in the place of a service-pack text.
  char full_name[sizeof(SystemNames::system) + sizeof(SystemNames::release) +
                 sizeof(SystemNames::version) + 4];
  FixedText name(full_name, sizeof full_name);
  if (input.system) {
    name.Add(input.system->system).AddChar(' ').Add(input.system->release);
    name.AddChar(' ').Add(input.system->version);
  }
  // The text is appended first so its offset can go into the system-info record.
  const uint32_t csd_rva = AppendString(file, full_name, input.scratch, input.scratch_size);
  uint8_t system_info[kSystemInfoSize];
  FillSystemInfo(system_info, input, csd_rva);
  return file.Append(system_info, sizeof system_info);
}

// Names and build-ids first, then the list that points at them.
Location AppendModuleList(DumpFile& file, const MinidumpInput& input) {
  const size_t count = input.module_count < kMaxModules ? input.module_count : kMaxModules;
  uint32_t name_rva[kMaxModules];
  Location cv_at[kMaxModules];
  for (size_t i = 0; i < count; ++i) {
    const LoadedModule& m = input.modules[i];
    name_rva[i] = AppendString(file, m.path, input.scratch, input.scratch_size);
    // A module without a build-id keeps an empty Location, written as zero size and offset.
    cv_at[i] = Location{};
    if (m.build_id_size > 0) {
      uint8_t record[4 + sizeof m.build_id];
      Fields(record, 4).U32(0, kCodeViewBuildId);
      std::memcpy(record + 4, m.build_id, m.build_id_size);
      // Only the filled part is written: the 4-byte tag plus the id, for example 24 bytes for a
      // 20-byte id.
      cv_at[i] = file.Append(record, 4 + m.build_id_size);
    }
  }
  uint8_t count_field[4];
  Fields(count_field, 4).U32(0, static_cast<uint32_t>(count));
  // The list starts at this count field. Its size is fixed below once the entries have been
  // appended, because Append only covered these 4 bytes.
  Location list = file.Append(count_field, 4);
  for (size_t i = 0; i < count; ++i) {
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
  // For example, 3 modules give 4 + 3 * 108 = 328 bytes.
  list.size = static_cast<uint32_t>(4 + count * kModuleSize);
  return list;
}

// The crashing thread with its stack. (The other threads' registers could only be read
// by a tracer from outside the process.)
Location AppendThreadList(DumpFile& file, const FatalSignal& signal, const MemoryRange& stack,
                          Location context) {
  uint8_t list[4 + kThreadSize];
  Fields f(list, sizeof list);
  // Exactly one thread is listed.
  f.U32(0, 1);
  f.U32(4, static_cast<uint32_t>(signal.thread_id));
  f.U64(4 + 24, stack.start);
  f.U32(4 + 32, stack.at.size);
  f.U32(4 + 36, stack.at.rva);
  f.U32(4 + 40, context.size);
  f.U32(4 + 44, context.rva);
  return file.Append(list, sizeof list);
}

Location AppendMemoryList(DumpFile& file, const MemoryRange& stack, const MemoryRange& code) {
  uint8_t list[4 + 2 * kMemoryDescriptorSize];
  Fields f(list, sizeof list);
  // The code range is listed only when AppendCodeAroundPc copied it. Its descriptor is filled
  // either way, but the size passed to Append then leaves it out.
  const uint32_t count = code.at.size > 0 ? 2 : 1;
  f.U32(0, count);
  f.U64(4, stack.start);
  f.U32(12, stack.at.size);
  f.U32(16, stack.at.rva);
  f.U64(20, code.start);
  f.U32(28, code.at.size);
  f.U32(32, code.at.rva);
  return file.Append(list, 4 + count * kMemoryDescriptorSize);
}

// The signal number as the exception code, si_code as its flags and the faulting
// address, as Linux minidumps record a signal.
Location AppendException(DumpFile& file, const FatalSignal& signal, Location context) {
  uint8_t exception[kExceptionStreamSize];
  Fields f(exception, sizeof exception);
  f.U32(0, static_cast<uint32_t>(signal.thread_id));
  f.U32(8, static_cast<uint32_t>(signal.number));
  f.U32(12, static_cast<uint32_t>(signal.code));
  f.U64(24, signal.fault_address);
  f.U32(160, context.size);
  f.U32(164, context.rva);
  return file.Append(exception, sizeof exception);
}

Location AppendMiscInfo(DumpFile& file) {
  uint8_t misc[kMiscInfoSize];
  Fields f(misc, sizeof misc);
  f.U32(0, kMiscInfoSize);
  f.U32(4, kMiscProcessId);
  f.U32(8, static_cast<uint32_t>(getpid()));
  return file.Append(misc, sizeof misc);
}

struct Stream {
  uint32_t type;
  Location at;
};

void WriteHeaderAndDirectory(DumpFile& file, const Stream (&streams)[kStreamCount]) {
  uint8_t head[kHeaderSize + kStreamCount * kDirectoryEntrySize];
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
  file.WriteAt(0, head, sizeof head);
}

}  // namespace

bool WriteMinidumpFile(const char* path, const MinidumpInput& input) {
  // Without a signal context, or with less than 4 KiB of scratch, no file is created and the
  // result is false.
  if (input.signal == nullptr || input.signal->context == nullptr || input.scratch == nullptr ||
      input.scratch_size < 4096) {
    return false;
  }
  int fd;
  // open is retried whenever a signal interrupts it.
  do {
    fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;

  const FatalSignal& signal = *input.signal;
  DumpFile file(fd);
  // The header and directory area is skipped now and written last, once every stream's Location is
  // known.
  file.Skip(kHeaderSize + kStreamCount * kDirectoryEntrySize);

  uint8_t context[kContextSize];
  FillContext(context, signal.context);
  const Location context_at = file.Append(context, sizeof context);
  // The scanner is built from sp and passed through AppendMaps before AppendStack asks it for the
  // mapping that holds sp, so these calls must stay in this order.
  MapsScanner scanner(signal.sp);
  const Location maps_at = AppendMaps(file, scanner, input.scratch, input.scratch_size);
  const MemoryRange stack = AppendStack(file, signal, scanner, input);
  const MemoryRange code = AppendCodeAroundPc(file, signal, input);

  // Aggregate initializers run in order, so the streams' data is appended in this listed order.
  const Stream streams[kStreamCount] = {
      {kThreadListStream, AppendThreadList(file, signal, stack, context_at)},
      {kModuleListStream, AppendModuleList(file, input)},
      {kMemoryListStream, AppendMemoryList(file, stack, code)},
      {kExceptionStream, AppendException(file, signal, context_at)},
      {kSystemInfoStream, AppendSystemInfo(file, input)},
      {kMiscInfoStream, AppendMiscInfo(file)},
      {kLinuxMapsStream, maps_at},
  };
  WriteHeaderAndDirectory(file, streams);

  // The file's ok state decides the result; a dump that is not ok is removed after closing.
  const bool ok = file.ok();
  close(fd);
  if (!ok) unlink(path);
  return ok;
}

}  // namespace qr::win
