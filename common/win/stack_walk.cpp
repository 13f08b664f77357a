#include "common/win/stack_walk.h"

#include <sys/uio.h>
#include <unistd.h>
#include <unwind.h>

namespace qr::win {
namespace {

struct Walk {
  uintptr_t pc;
  StackFrame* frames;
  size_t capacity;
  size_t count;
  bool started;
};

_Unwind_Reason_Code AddFrame(_Unwind_Context* context, void* data) {
  auto* walk = static_cast<Walk*>(data);
  int before_instruction = 0;
  const uintptr_t ip = _Unwind_GetIPInfo(context, &before_instruction);
  // The handler's own frames and the signal trampoline come first: the faulting frame is
  // the one the unwinder marks as interrupted (its pc is not a return address).
  if (!walk->started) {
    if (!before_instruction || ip != walk->pc) return _URC_NO_REASON;
    walk->started = true;
  }
  if (ip == 0 || walk->count >= walk->capacity) return _URC_END_OF_STACK;
  walk->frames[walk->count++] = StackFrame{ip, _Unwind_GetCFA(context)};
  return _URC_NO_REASON;
}

_Unwind_Reason_Code CountFrame(_Unwind_Context*, void*) { return _URC_NO_REASON; }

// Follows saved frame pointers from `fp`: [fp] holds the caller's frame pointer,
// [fp + 8] the return address. Stops at anything that does not look like a frame
// further up the stack than `sp` returning into a loaded module (code built without
// frame pointers uses the register for anything).
size_t WalkFramePointerChain(uintptr_t fp, uintptr_t sp, const LoadedModule* modules,
                             size_t module_count, StackFrame* frames, size_t capacity) {
  size_t count = 0;
  while (count < capacity && fp >= sp && fp % sizeof(uintptr_t) == 0) {
    uintptr_t next = 0;
    uintptr_t ret = 0;
    if (!ReadWordSafely(fp, &next) || !ReadWordSafely(fp + sizeof(uintptr_t), &ret)) break;
    if (FindModule(modules, module_count, ret) == nullptr) break;
    frames[count++] = StackFrame{ret, fp + 2 * sizeof(uintptr_t)};
    if (next <= fp) break;
    sp = fp;
    fp = next;
  }
  return count;
}

}  // namespace

size_t WalkSignalStack(const FatalSignal& signal, const LoadedModule* modules,
                       size_t module_count, StackFrame* frames, size_t capacity) {
  if (capacity == 0) return 0;
  Walk walk{signal.pc, frames, capacity, 0, false};
  _Unwind_Backtrace(AddFrame, &walk);
  if (walk.started && walk.count > 1) return walk.count;

  // The unwinder could not get past the faulting frame. Most often the pc holds no code
  // at all (a call through a null or stale function pointer), so nothing describes the
  // frame; the frame pointers still lead to the callers.
  if (walk.count == 0) frames[0] = StackFrame{signal.pc, signal.sp};
  size_t count = 1;
  uintptr_t code = 0;
  uintptr_t return_address = 0;
  uintptr_t sp = signal.sp;
  if (!ReadWordSafely(signal.pc, &code) && ReadWordSafely(sp, &return_address) &&
      return_address != 0 && count < capacity) {
    // Nothing ran at the bad address: the call's return address is on top of the stack
    // and the frame pointer is still the caller's.
    sp += sizeof(uintptr_t);
    frames[count++] = StackFrame{return_address, sp};
  }
  return count + WalkFramePointerChain(signal.frame_pointer, sp, modules, module_count,
                                       frames + count, capacity - count);
}

void PrepareStackWalk() { _Unwind_Backtrace(CountFrame, nullptr); }

bool ReadWordSafely(uintptr_t address, uintptr_t* value) {
  // The kernel copies for us and reports a bad address instead of raising a fault.
  iovec local{value, sizeof *value};
  iovec remote{reinterpret_cast<void*>(address), sizeof *value};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) ==
         static_cast<ssize_t>(sizeof *value);
}

}  // namespace qr::win
