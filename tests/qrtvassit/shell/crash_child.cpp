// A program that installs the crash reporter and then crashes the way its first argument
// names, so the tests can look at what the reporter left behind. Each crash happens in a
// function of its own, which the report's stack trace must name.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "qrtvassit/shell/crash_filter.h"

using namespace qr;

extern "C" void FaultWithoutSymbols(volatile int* target);  // in the stripped library

namespace {

// Opaque to the optimiser, so every crash happens at run time where it is written.
int* volatile g_null_target = nullptr;
volatile int g_zero = 0;

// The undefined-behaviour checks of a sanitizer build would stop these before the
// processor faults; the crashes under test are the processor's.
__attribute__((noinline, no_sanitize_undefined)) void CrashByNullWrite() {
  *g_null_target = 42;
}

__attribute__((noinline, no_sanitize_undefined)) int CrashByDivision() {
  return 1000 / g_zero;
}

__attribute__((noinline)) void CrashByAbort() { std::abort(); }

using Callback = void (*)();
Callback volatile g_null_callback = nullptr;

// A call through a null function pointer: the processor faults at address 0, where no
// module and no unwind information exist.
__attribute__((noinline)) void CrashByNullCall() {
  g_null_callback();
  asm volatile("");  // keeps the call a call (no tail jump)
}

__attribute__((noinline)) void Throw() { throw std::runtime_error("nobody catches this"); }

__attribute__((noinline)) void CrashByNoexceptThrow() noexcept {
  // An exception leaving a noexcept function ends in std::terminate.
  Throw();
}

// Each level keeps a buffer alive across the call, so the recursion uses real stack
// until the guard page stops it.
__attribute__((noinline)) int CrashByStackOverflow(int depth) {
  volatile char frame[512];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  if (depth == 1 << 30) return 0;  // never reached: the stack ends long before
  return CrashByStackOverflow(depth + 1) + frame[0];
}

// Two threads fault at the same moment: one report, written to its end.
void CrashTwoThreadsAtOnce() {
  std::atomic<bool> go{false};
  auto crash = [&go] {
    while (!go.load()) {
    }
    CrashByNullWrite();
  };
  std::thread first(crash);
  std::thread second(crash);
  go.store(true);
  first.join();
  second.join();
}

// glibc finds the second free of a chunk too big for its caches while it holds the
// arena's lock, and aborts with the lock still held: the reporter must not allocate.
// The C library's own allocator, also where a sanitizer replaces malloc and free.
__attribute__((noinline)) void CrashByDoubleFree() {
  void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  auto* libc_malloc = reinterpret_cast<void* (*)(size_t)>(dlsym(libc, "malloc"));
  auto* libc_free = reinterpret_cast<void (*)(void*)>(dlsym(libc, "free"));
  if (!libc_malloc || !libc_free) std::abort();
  void* chunk = libc_malloc(64 * 1024 - 64);
  void* guard = libc_malloc(64);  // keeps the chunk from merging with the top
  libc_free(chunk);
  libc_free(chunk);
  libc_free(guard);
}

// One thread is parked inside a library's constructor, in the middle of dlopen (holding
// the loader's lock); then the main thread crashes.
void CrashWhileAnotherThreadIsInDlopen() {
  int ready[2];
  if (pipe(ready) != 0) std::abort();
  setenv("QR_PARKED_READY_FD", std::to_string(ready[1]).c_str(), 1);
  std::thread([] { dlopen(PARKED_CONSTRUCTOR_PATH, RTLD_NOW); }).detach();
  char byte = 0;
  if (read(ready[0], &byte, 1) != 1) std::abort();
  CrashByNullWrite();
}

// One thread is parked inside dl_iterate_phdr's callback (as an unwinder or a sanitizer
// walking the modules would be), holding the loader's list lock; then the main thread
// crashes.
int g_phdr_ready_fd = -1;

int ParkInPhdrCallback(dl_phdr_info*, size_t, void*) {
  const char ready = 'r';
  [[maybe_unused]] const ssize_t n = write(g_phdr_ready_fd, &ready, 1);
  for (;;) pause();
}

void CrashWhileAnotherThreadWalksTheModules() {
  int ready[2];
  if (pipe(ready) != 0) std::abort();
  g_phdr_ready_fd = ready[1];
  std::thread([] { dl_iterate_phdr(ParkInPhdrCallback, nullptr); }).detach();
  char byte = 0;
  if (read(ready[0], &byte, 1) != 1) std::abort();
  CrashByNullWrite();
}

}  // namespace

int main(int argc, char** argv) {
  qrba::InstallCrashFilter();
  const char* mode = argc > 1 ? argv[1] : "";
  if (std::strcmp(mode, "null-write") == 0) CrashByNullWrite();
  if (std::strcmp(mode, "divide") == 0) return CrashByDivision();
  if (std::strcmp(mode, "abort") == 0) CrashByAbort();
  if (std::strcmp(mode, "null-call") == 0) CrashByNullCall();
  if (std::strcmp(mode, "terminate") == 0) CrashByNoexceptThrow();
  if (std::strcmp(mode, "no-symbols") == 0) FaultWithoutSymbols(g_null_target);
  if (std::strcmp(mode, "stack-overflow") == 0) return CrashByStackOverflow(0);
  if (std::strcmp(mode, "two-threads") == 0) CrashTwoThreadsAtOnce();
  if (std::strcmp(mode, "double-free") == 0) CrashByDoubleFree();
  if (std::strcmp(mode, "dlopen-parked") == 0) CrashWhileAnotherThreadIsInDlopen();
  if (std::strcmp(mode, "phdr-parked") == 0) CrashWhileAnotherThreadWalksTheModules();
  if (std::strcmp(mode, "worker-null-write") == 0) {
    std::thread worker(CrashByNullWrite);
    worker.join();
  }
  std::fprintf(stderr, "crash_child: unknown mode '%s'\n", mode);
  return 2;
}
