// The frames of a thread stopped by a fatal signal, walked with the unwinder from inside
// the signal handler through the signal frame to the code that faulted. No allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win {

struct StackFrame {
  uintptr_t pc = 0;     // where the frame was executing (the faulting instruction, then return addresses)
  uintptr_t stack = 0;  // the frame's canonical frame address: the caller's stack pointer before the call
};

// Call from the fatal-signal handler of the crashing thread. `pc` and `sp` are the
// program counter and stack pointer of the signal's context. Frame 0 is the faulting
// frame; the rest are its callers, outermost last. When the unwinder cannot get past the
// signal frame, the frame-pointer chain from the context serves instead.
size_t WalkSignalStack(uintptr_t pc, uintptr_t sp, uintptr_t frame_pointer, StackFrame* frames,
                       size_t capacity);

// Makes the unwinder ready (its first use initialises tables) while it is safe to do so.
void PrepareStackWalk();

// Reads one machine word of this process's memory without faulting; false when the
// address is not readable.
bool ReadWordSafely(uintptr_t address, uintptr_t* value);

}  // namespace win
