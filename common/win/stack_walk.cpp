#include "common/win/stack_walk.h"

#include <sys/uio.h>
#include <unistd.h>
#include <unwind.h>

namespace win {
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

// Follows saved frame pointers: [fp] holds the caller's frame pointer, [fp + 8] the
// return address. Stops at anything that does not look like a frame further up.
size_t WalkFramePointers(uintptr_t pc, uintptr_t sp, uintptr_t fp, StackFrame* frames,
                         size_t capacity) {
  size_t count = 0;
  if (capacity == 0) return 0;
  frames[count++] = StackFrame{pc, sp};
  while (count < capacity && fp >= sp && fp % sizeof(uintptr_t) == 0) {
    uintptr_t next = 0;
    uintptr_t ret = 0;
    if (!ReadWordSafely(fp, &next) || !ReadWordSafely(fp + sizeof(uintptr_t), &ret)) break;
    if (ret == 0) break;
    frames[count++] = StackFrame{ret, fp + 2 * sizeof(uintptr_t)};
    if (next <= fp) break;
    sp = fp;
    fp = next;
  }
  return count;
}

}  // namespace

size_t WalkSignalStack(uintptr_t pc, uintptr_t sp, uintptr_t frame_pointer, StackFrame* frames,
                       size_t capacity) {
  Walk walk{pc, frames, capacity, 0, false};
  _Unwind_Backtrace(AddFrame, &walk);
  if (walk.started && walk.count > 0) return walk.count;
  return WalkFramePointers(pc, sp, frame_pointer, frames, capacity);
}

void PrepareStackWalk() { _Unwind_Backtrace(CountFrame, nullptr); }

bool ReadWordSafely(uintptr_t address, uintptr_t* value) {
  // The kernel copies for us and reports a bad address instead of raising a fault.
  iovec local{value, sizeof *value};
  iovec remote{reinterpret_cast<void*>(address), sizeof *value};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) ==
         static_cast<ssize_t>(sizeof *value);
}

}  // namespace win
