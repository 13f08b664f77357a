// The hooks a crash reporter needs from the system: handlers for the fatal signals, run on
// an alternate stack, a terminate hook that turns std::terminate into one of those signals,
// and the check for a tracer (a debugger) on the process.
//
// The handler runs on the crashing thread inside a signal handler: it may only use
// async-signal-safe calls (no allocation, no locks). When it returns, the signal's default
// action is restored and the signal raised again, so the system's own handling (core file,
// exit status) always follows: a report never hides or stops a crash.
#pragma once

#include <sys/types.h>
#include <ucontext.h>

#include <cstdint>

namespace qr::win {

struct FatalSignal {
  int number = 0;              // SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT
  int code = 0;                // si_code: how it was raised (a fault, or sent by kill/raise)
  uintptr_t fault_address = 0; // si_addr: the address that faulted, for memory faults
  uintptr_t pc = 0;            // program counter of the crashing thread
  uintptr_t sp = 0;            // its stack pointer
  uintptr_t frame_pointer = 0; // its frame pointer register
  pid_t thread_id = 0;
  const ucontext_t* context = nullptr;  // registers of the crashing thread
};

using FatalSignalHandler = void (*)(const FatalSignal& signal);

// Installs `handler` for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, gives the calling
// thread an alternate signal stack (so a stack overflow can still be reported; other
// threads run the handler on their own stack) and hooks std::terminate, which then ends
// in SIGABRT after the previous terminate handler has had its say. Later calls replace the
// handler. False when the handlers could not be installed.
bool InstallFatalSignalHandlers(FatalSignalHandler handler);

// True when a tracer (a debugger) is attached to this process ("TracerPid" in
// /proc/self/status). Async-signal-safe.
bool IsTracerAttached();

}  // namespace qr::win
