// Built into a shared library whose symbol tables are stripped: the function that faults
// has no name anywhere, only its entry point stays exported.
namespace {

__attribute__((noinline, no_sanitize_undefined)) void WriteThroughPointer(volatile int* target) {
  *target = 7;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void FaultWithoutSymbols(volatile int* target) {
  WriteThroughPointer(target);
  asm volatile("");  // keeps the call above a call (no tail jump into the nameless code)
}
