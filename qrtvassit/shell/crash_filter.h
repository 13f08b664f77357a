// The crash reporter. When a fatal signal (or std::terminate) ends the assistant, it
// writes a plain-text report (fault module, signal, system and processor, stack trace of
// the crashing thread, loaded modules) and a minidump into
// <roaming data>/QuorinTool/crashDumps, the broadcaster program's folder, so support gets
// both with a crash report. It never shows anything and never stops the crash: the
// system's own handling (core file, exit status) follows the report.
//
// Files: DMCrashLog<yyyy-mm-dd>_<n>.txt and DMCrashDump<yyyy-mm-dd>_<n>.dmp with the UTC
// date and the first n whose report name is free. Nothing is written when the
// crashDumps folder does not exist (the reporter does not create it), when a debugger is
// attached, or after the first report of the process.
#pragma once

#include "common/win/crash_signals.h"

namespace qr::qrba {

// Installs CrashFilter for the fatal signals and std::terminate and prepares everything
// it will need (folder, names, buffers). The entry point calls it first thing at
// start-up, on the main thread:  qrba::InstallCrashFilter();
void InstallCrashFilter();

// Writes the report and minidump for one fatal signal. Runs inside the signal handler of
// the crashing thread, on the buffers InstallCrashFilter prepared.
void CrashFilter(const win::FatalSignal& signal);

}  // namespace qr::qrba
