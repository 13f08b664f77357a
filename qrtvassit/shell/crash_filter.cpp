#include "qrtvassit/shell/crash_filter.h"

#include <atomic>
#include <string>
#include <thread>

#include "common/win/fixed_text.h"
#include "common/win/folders.h"
#include "common/win/loaded_modules.h"
#include "common/win/minidump_writer.h"
#include "common/win/stack_walk.h"
#include "common/win/symbol_lookup.h"
#include "common/win/system_names.h"
#include "qrtvassit/shell/log_file.h"

namespace qr::qrba {
namespace {

constexpr size_t kMaxModules = 1024;
constexpr size_t kMaxFrames = 256;
constexpr size_t kPathBytes = 4096;
constexpr size_t kLineBytes = 8192;
constexpr size_t kSymbolBytes = 2048;
constexpr size_t kScratchBytes = 64 * 1024;
constexpr size_t kModuleNameBytes = 256 * 1024;
constexpr int kMaxReportNumber = 100000;
constexpr char kUnknownModule[] = "<unknown>";

// Everything the reporter needs at crash time, made ready at installation: inside the
// signal handler the heap may be the thing that broke.
struct PreparedReport {
  std::string folder;  // <roaming data>/QuorinTool/crashDumps; empty: no data folder, no report
  win::SystemNames system;
  int processor_count = 0;
  std::string open_path;  // capacity reserved: assigning a path to it allocates nothing
  char report_path[kPathBytes] = {};
  char dump_path[kPathBytes] = {};
  char line[kLineBytes] = {};
  char symbol[kSymbolBytes] = {};
  char scratch[kScratchBytes] = {};
  win::LoadedModule modules[kMaxModules];
  char module_names[kModuleNameBytes] = {};
  win::StackFrame frames[kMaxFrames];
};

// Published before the handlers are installed; read by whichever thread crashes.
std::atomic<PreparedReport*> g_prepared{nullptr};
// At most one report per process.
std::atomic<bool> g_crash_reported{false};

const char* ModulePath(const win::LoadedModule* module) {
  return module != nullptr && module->path[0] != '\0' ? module->path : kUnknownModule;
}

const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/') name = p + 1;
  }
  return name;
}

void BuildFileName(win::FixedText& out, const std::string& folder, const char* prefix,
                   const win::UtcDate& date, int n, const char* extension) {
  out.Clear();
  out.Add(folder.c_str(), folder.size()).Add("/").Add(prefix);
  out.AddDecimalPadded(static_cast<uint64_t>(date.year), 4).AddChar('-');
  out.AddDecimalPadded(static_cast<uint64_t>(date.month), 2).AddChar('-');
  out.AddDecimalPadded(static_cast<uint64_t>(date.day), 2).AddChar('_');
  out.AddDecimal(n).Add(extension);
}

// Opens the first free DMCrashLog name of the day, create-only-when-new. n is the
// number the dump shares; 0 when no report could be opened.
int OpenReport(PreparedReport& p, LogFile& report, const win::UtcDate& date) {
  win::FixedText name(p.report_path, sizeof p.report_path);
  for (int n = 1; n <= kMaxReportNumber; ++n) {
    BuildFileName(name, p.folder, "DMCrashLog", date, n, ".txt");
    if (name.Truncated()) return 0;
    p.open_path.assign(name.c_str(), name.size());
    if (win::PathExists(p.open_path)) continue;
    if (report.OpenUtf8(p.open_path, LogFile::kWrite, LogFile::kCreateNew)) return n;
    // Another crashing process took this number in the meantime: try the next one.
    // Anything else (no crashDumps folder, no permission) ends the report here.
    if (!win::PathExists(p.open_path)) return 0;
  }
  return 0;
}

void WriteLine(LogFile& report, const win::FixedText& text) { report.WriteNarrow(text.c_str()); }

void WriteHeader(PreparedReport& p, LogFile& report, const win::FatalSignal& signal,
                 const char* fault_module) {
  win::FixedText line(p.line, sizeof p.line);
  line.Add("This crash appears to have occured in the '").Add(fault_module).Add("' module.\r\n\r\n");
  WriteLine(report, line);

  line.Clear();
  line.Add("**** UNHANDLED EXCEPTION : ").AddHex(static_cast<uint64_t>(signal.number), 1, false);
  line.Add("\r\nFault address : ").AddHex(signal.pc, 16, true);
  line.Add("(").Add(fault_module).Add(")\r\n");
  WriteLine(report, line);

  const win::SystemNames& s = p.system;
  line.Clear();
  line.Add(s.system[0] ? s.system : "Linux").Add(" version: ").Add(s.release);
  line.Add(" (").Add(s.version).Add(") ").Add(s.distribution);
  line.Add("\r\nCPU: ").Add(s.processor[0] ? s.processor : "<unable to query>").Add("\r\n\r\n");
  WriteLine(report, line);

  report.WriteNarrow("Crashing thread stack trace:\r\n");
  report.WriteNarrow("Stack    EIP      Arg0     Arg1     Arg2     Arg3     Address\r\n");
  report.Flush();
}

void WriteStackTrace(PreparedReport& p, LogFile& report, const win::FatalSignal& signal,
                     size_t module_count) {
  const size_t frame_count =
      win::WalkSignalStack(signal, p.modules, module_count, p.frames, kMaxFrames);
  win::FixedText line(p.line, sizeof p.line);
  win::FixedText symbol(p.symbol, sizeof p.symbol);
  for (size_t i = 0; i < frame_count; ++i) {
    const win::StackFrame& frame = p.frames[i];
    const win::LoadedModule* module = win::FindModule(p.modules, module_count, frame.pc);
    line.Clear();
    line.AddHex(frame.stack, 8, true).AddChar(' ').AddHex(frame.pc, 8, true);
    // The four machine words just above the frame, where arguments passed on the stack
    // would lie.
    for (int k = 0; k < 4; ++k) {
      uintptr_t word = 0;
      if (!win::ReadWordSafely(frame.stack + k * sizeof(uintptr_t), &word)) word = 0;
      line.AddChar(' ').AddHex(word, 8, true);
    }
    line.AddChar(' ').Add(FileNamePart(ModulePath(module))).AddChar('!');
    // A caller's pc is a return address: the call itself lies just before it.
    const uintptr_t look_up = i == 0 ? frame.pc : frame.pc - 1;
    uintptr_t start = 0;
    symbol.Clear();
    if (module != nullptr && win::LookUpSymbol(*module, look_up, symbol, &start)) {
      line.Add(symbol.c_str()).Add("+0x").AddHex(frame.pc - start, 1, false);
    } else {
      line.Add("0x").AddHex(frame.pc, 1, false);
    }
    line.Add("\r\n");
    WriteLine(report, line);
    report.Flush();
  }
}

void WriteMinidumpPart(PreparedReport& p, LogFile& report, const win::FatalSignal& signal,
                       size_t module_count, const win::UtcDate& date, int n) {
  win::FixedText name(p.dump_path, sizeof p.dump_path);
  BuildFileName(name, p.folder, "DMCrashDump", date, n, ".dmp");
  win::MinidumpInput input;
  input.signal = &signal;
  input.modules = p.modules;
  input.module_count = module_count;
  input.system = &p.system;
  input.processor_count = p.processor_count;
  input.scratch = p.scratch;
  input.scratch_size = sizeof p.scratch;
  win::FixedText line(p.line, sizeof p.line);
  if (!name.Truncated() && win::WriteMinidumpFile(name.c_str(), input)) {
    line.Add("\r\nA minidump was saved to ").Add(name.c_str());
    line.Add(".\r\nPlease include this file when posting a crash report.\r\n");
  } else {
    line.Add("\r\nA minidump could not be created.\r\n");
  }
  WriteLine(report, line);
}

void WriteModuleList(PreparedReport& p, LogFile& report, size_t module_count) {
  report.WriteNarrow("\r\nList of loaded modules:\r\n");
  report.WriteNarrow("Base Address      Module\r\n");
  win::FixedText line(p.line, sizeof p.line);
  for (size_t i = 0; i < module_count; ++i) {
    const win::LoadedModule& m = p.modules[i];
    line.Clear();
    line.AddHex(m.base, 8, true).AddChar('-').AddHex(m.end, 8, true).AddChar(' ');
    line.Add(ModulePath(&m)).Add("\r\n");
    WriteLine(report, line);
  }
  report.Flush();
}

}  // namespace

void CrashFilter(const win::FatalSignal& signal) {
  PreparedReport* prepared = g_prepared.load();
  if (prepared == nullptr || signal.context == nullptr || prepared->folder.empty()) return;
  if (win::IsTracerAttached()) return;  // the debugger shows the crash itself
  if (g_crash_reported.exchange(true)) return;
  PreparedReport& p = *prepared;

  const win::UtcDate date = win::CurrentUtcDate();
  LogFile report;
  const int n = OpenReport(p, report, date);
  if (n == 0) return;

  const size_t module_count =
      win::ListLoadedModules(p.modules, kMaxModules, p.module_names, sizeof p.module_names);
  const char* fault_module = ModulePath(win::FindModule(p.modules, module_count, signal.pc));
  WriteHeader(p, report, signal, fault_module);
  WriteStackTrace(p, report, signal, module_count);
  WriteMinidumpPart(p, report, signal, module_count, date, n);
  WriteModuleList(p, report, module_count);
  report.Close();
}

void InstallCrashFilter() {
  if (g_prepared.load() == nullptr) {
    auto* p = new PreparedReport;
    // No usable data folder: no report (never a folder at the file-system root).
    const std::string data = win::RoamingAppDataFolder();
    if (!data.empty()) p->folder = data + "/QuorinTool/crashDumps";
    win::ReadSystemNames(&p->system);
    p->processor_count = static_cast<int>(std::thread::hardware_concurrency());
    p->open_path.reserve(kPathBytes);
    win::PrepareStackWalk();
    g_prepared.store(p);  // lives until the process ends: a crash can come at any moment
  }
  win::InstallFatalSignalHandlers(CrashFilter);
}

}  // namespace qr::qrba
