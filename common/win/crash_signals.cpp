#include "common/win/crash_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>

namespace qr::win {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Room for the reporter: symbol look-up and name demangling use the stack, not the heap.
constexpr size_t kAlternateStackBytes = 512 * 1024;
// A second thread that crashes while the first writes its report waits this long for
// the report before its own signal ends the process.
constexpr int kConcurrentCrashWaitMs = 10000;

std::atomic<FatalSignalHandler> g_handler{nullptr};
std::atomic<pid_t> g_handling_thread{0};
std::terminate_handler g_previous_terminate = nullptr;

pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void SleepMs(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// Restores the default action and sends the signal to this thread again. The signal is
// blocked while its handler runs, so it is delivered the moment the handler returns.
void RaiseWithDefaultAction(int number) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(number, &dfl, nullptr);
  syscall(SYS_tgkill, getpid(), CurrentThreadId(), number);
}

uintptr_t ContextPc(const ucontext_t* uc) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

uintptr_t ContextFramePointer(const ucontext_t* uc) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.regs[29]);
#else
  (void)uc;
  return 0;
#endif
}

uintptr_t ContextSp(const ucontext_t* uc) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
  (void)uc;
  return 0;
#endif
}

void OnFatalSignal(int number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const pid_t self = CurrentThreadId();
  pid_t expected = 0;
  if (g_handling_thread.compare_exchange_strong(expected, self)) {
    if (FatalSignalHandler handler = g_handler.load()) {
      FatalSignal signal;
      signal.number = number;
      signal.code = info ? info->si_code : 0;
      signal.fault_address = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
      signal.context = static_cast<const ucontext_t*>(context);
      signal.pc = signal.context ? ContextPc(signal.context) : 0;
      signal.sp = signal.context ? ContextSp(signal.context) : 0;
      signal.frame_pointer = signal.context ? ContextFramePointer(signal.context) : 0;
      signal.thread_id = self;
      handler(signal);
    }
  } else if (expected != self) {
    // Another thread is writing its report: give it time to finish before this signal
    // ends the process under it.
    for (int waited = 0; waited < kConcurrentCrashWaitMs; waited += 10) SleepMs(10);
  }
  errno = saved_errno;
  RaiseWithDefaultAction(number);
}

void OnTerminate() {
  // The previous handler (by default the one that prints the uncaught exception) ends in
  // abort(); should it return, or be missing, abort here so the crash is reported.
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

bool InstallAlternateStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
      current.ss_size >= kAlternateStackBytes) {
    return true;
  }
  const long page = sysconf(_SC_PAGESIZE);
  const size_t guard = page > 0 ? static_cast<size_t>(page) : 4096;
  // A guard page below the stack turns an overflow of the handler into a clean fault.
  void* block = mmap(nullptr, kAlternateStackBytes + guard, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return false;
  mprotect(block, guard, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(block) + guard;
  stack.ss_size = kAlternateStackBytes;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(block, kAlternateStackBytes + guard);
    return false;
  }
  return true;  // the stack lives as long as the thread: it is never unmapped
}

}  // namespace

bool InstallFatalSignalHandlers(FatalSignalHandler handler) {
  g_handler.store(handler);
  const bool stack_ok = InstallAlternateStack();
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | (stack_ok ? SA_ONSTACK : 0);
  // Every fatal signal stays blocked while the handler runs: a fault inside the reporter
  // then ends the process at once instead of re-entering it.
  sigemptyset(&action.sa_mask);
  for (int number : kFatalSignals) sigaddset(&action.sa_mask, number);
  bool ok = true;
  for (int number : kFatalSignals) ok = sigaction(number, &action, nullptr) == 0 && ok;
  std::terminate_handler previous = std::set_terminate(OnTerminate);
  if (previous != OnTerminate) g_previous_terminate = previous;
  return ok;
}

bool IsTracerAttached() {
  int fd;
  do {
    fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  char buffer[4096];
  size_t size = 0;
  while (size < sizeof buffer - 1) {
    const ssize_t n = read(fd, buffer + size, sizeof buffer - 1 - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  close(fd);
  buffer[size] = '\0';
  static constexpr char kKey[] = "\nTracerPid:";
  for (size_t i = 0; i + sizeof kKey - 1 <= size; ++i) {
    size_t k = 0;
    while (k < sizeof kKey - 1 && buffer[i + k] == kKey[k]) ++k;
    if (k != sizeof kKey - 1) continue;
    const char* p = buffer + i + k;
    while (*p == ' ' || *p == '\t') ++p;
    return *p >= '1' && *p <= '9';
  }
  return false;
}

}  // namespace qr::win
