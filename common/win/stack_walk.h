// The frames of a thread stopped by a fatal signal, walked with the unwinder from inside
// the signal handler through the signal frame to the code that faulted. No allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/win/crash_signals.h"
#include "common/win/loaded_modules.h"

namespace qr::win {

struct StackFrame {
  uintptr_t pc = 0;     // where the frame was executing (the faulting instruction, then return addresses)
  uintptr_t stack = 0;  // the frame's canonical frame address: the caller's stack pointer before the call
};

// Call from the fatal-signal handler of the crashing thread, with the signal it handles.
// Frame 0 is the faulting frame; the rest are its callers, outermost last. When the
// unwinder cannot get past the faulting frame (a call to an address without code, say),
// the frame-pointer chain from the signal's context serves instead, as far as it returns
// into the loaded `modules`.
size_t WalkSignalStack(const FatalSignal& signal, const LoadedModule* modules,
                       size_t module_count, StackFrame* frames, size_t capacity);

// Makes the unwinder ready (its first use initialises tables) while it is safe to do so.
void PrepareStackWalk();

// Reads one machine word of this process's memory without faulting; false when the
// address is not readable.
bool ReadWordSafely(uintptr_t address, uintptr_t* value);

}  // namespace qr::win
