// Writes a minidump of the crashing process from inside its fatal-signal handler: the
// standard layout (header, stream directory) with system information, the exception
// record and register context of the crashing thread, the thread list with that thread's
// stack memory, the module list (ELF build-ids as CodeView records, so a debugger finds
// the matching files) and a copy of /proc/self/maps. Debuggers that read Linux minidumps
// (lldb among them) open it as a core file. No allocation: the caller hands in scratch
// space prepared ahead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/win/crash_signals.h"
#include "common/win/loaded_modules.h"
#include "common/win/system_names.h"

namespace qr::win {

struct MinidumpInput {
  const FatalSignal* signal = nullptr;
  const LoadedModule* modules = nullptr;
  size_t module_count = 0;
  const SystemNames* system = nullptr;
  int processor_count = 0;
  // Working memory for copying memory and text; a few dozen kilobytes are plenty.
  char* scratch = nullptr;
  size_t scratch_size = 0;
};

// Creates (or replaces) the file at `path` and writes the dump. On failure the file is
// closed and removed, and the result is false.
bool WriteMinidumpFile(const char* path, const MinidumpInput& input);

}  // namespace qr::win
