// The crash reporter seen from outside: child processes install it and crash on purpose
// (null write, division by zero, abort, an exception into std::terminate, a fault in a
// stripped library); the tests read the report and the minidump they leave in
// <data>/QuorinTool/crashDumps, and open the minidump with lldb.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// The sanitizers' own fatal-signal handlers stay out of the way, so the reporter under
// test is the one that runs.
constexpr char kSanitizerSignalsOff[] =
    "ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:"
    "handle_sigfpe=0:detect_leaks=0";
constexpr char kChild[] = CRASH_CHILD_PATH;

struct ChildEnd {
  pid_t pid = 0;
  int signal = 0;      // the signal that ended it, 0 when it exited
  int exit_code = -1;  // its exit status when it exited
};

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env.emplace_back(*e);
  }
  env.emplace_back(kSanitizerSignalsOff);
  return env;
}

struct ChildOptions {
  // Under this process as its tracer, which passes every signal on as a debugger that
  // only watches would.
  bool traced = false;
  // Largest file the child may write (0: no limit); a longer write fails.
  rlim_t file_size_limit = 0;
};

// A report takes well under a second; a reporter stuck on a lock never ends.
constexpr auto kChildLimit = std::chrono::seconds(20);

ChildEnd RunChild(const std::string& mode, ChildOptions options = {}) {
  std::vector<std::string> env_text = ChildEnvironment();
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string path = kChild;
  std::string arg = mode;
  char* argv[] = {path.data(), arg.data(), nullptr};

  const pid_t pid = fork();
  if (pid == 0) {
    if (options.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    if (options.file_size_limit > 0) {
      // A write past the limit then fails with EFBIG instead of raising SIGXFSZ.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    execve(path.c_str(), argv, env.data());
    _exit(127);
  }
  ChildEnd end;
  end.pid = pid;
  if (pid < 0) return end;
  const auto deadline = std::chrono::steady_clock::now() + kChildLimit;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid && WIFSTOPPED(status)) {
      const int sig = WSTOPSIG(status);
      ptrace(PTRACE_CONT, pid, nullptr, sig == SIGTRAP ? 0 : sig);
      continue;
    }
    if (r == pid && WIFSIGNALED(status)) {
      end.signal = WTERMSIG(status);
      return end;
    }
    if (r == pid && WIFEXITED(status)) {
      end.exit_code = WEXITSTATUS(status);
      return end;
    }
    if (r < 0 || std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "crash child '" << mode << "' did not end";
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string UtcDateText(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

const std::regex kFrameLine(
    R"(^([0-9A-F]{8,}) ([0-9A-F]{8,})( [0-9A-F]{8,}){4} ([^ !]+)!(.+)$)");
const std::regex kModuleLine(R"(^([0-9A-F]{8,})-([0-9A-F]{8,}) (.+)$)");

// A report split into its parts, with the checks every report must pass.
struct Report {
  std::vector<std::string> lines;
  std::vector<std::smatch> frames;
  std::vector<std::string> frame_lines;
  std::vector<std::string> module_lines;
};

Report ReadReport(const std::string& path, const std::string& dump_path) {
  Report r;
  r.lines = SplitCrLf(qrtest::ReadFileText(path));
  const auto& l = r.lines;
  EXPECT_GE(l.size(), 14u) << path;
  if (l.size() < 14) return r;
  EXPECT_TRUE(std::regex_match(l[0], std::regex(R"(This crash appears to have occured in the '.+' module\.)")))
      << l[0];
  EXPECT_EQ(l[1], "");
  EXPECT_TRUE(std::regex_match(l[3], std::regex(R"(Fault address : [0-9A-F]{16}\(.+\))"))) << l[3];
  EXPECT_TRUE(std::regex_match(l[4], std::regex(R"(Linux version: \S+ \(.*\) .*)"))) << l[4];
  EXPECT_TRUE(std::regex_match(l[5], std::regex(R"(CPU: .+)"))) << l[5];
  EXPECT_EQ(l[6], "");
  EXPECT_EQ(l[7], "Crashing thread stack trace:");
  EXPECT_EQ(l[8], "Stack    EIP      Arg0     Arg1     Arg2     Arg3     Address");
  size_t i = 9;
  for (; i < l.size() && !l[i].empty(); ++i) {
    r.frame_lines.push_back(l[i]);
    EXPECT_TRUE(std::regex_match(l[i], kFrameLine)) << l[i];
  }
  EXPECT_GE(r.frame_lines.size(), 2u);
  EXPECT_EQ(l.at(i + 1), "A minidump was saved to " + dump_path + ".");
  EXPECT_EQ(l.at(i + 2), "Please include this file when posting a crash report.");
  EXPECT_EQ(l.at(i + 3), "");
  EXPECT_EQ(l.at(i + 4), "List of loaded modules:");
  EXPECT_EQ(l.at(i + 5), "Base Address      Module");
  for (i += 6; i < l.size(); ++i) {
    EXPECT_TRUE(std::regex_match(l[i], kModuleLine)) << l[i];
    r.module_lines.push_back(l[i]);
  }
  return r;
}

bool HasFrame(const Report& r, const std::string& text) {
  for (const auto& f : r.frame_lines) {
    if (f.find(text) != std::string::npos) return true;
  }
  return false;
}

// The dump's stream directory: type to (size, offset).
struct DumpStreams {
  uint32_t signature = 0;
  std::vector<std::array<uint32_t, 3>> entries;
  uint32_t Find(uint32_t type) const {
    for (const auto& e : entries) {
      if (e[0] == type) return e[2];
    }
    return 0;
  }
};

uint32_t U32At(const std::string& bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0;
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

DumpStreams ReadDumpStreams(const std::string& bytes) {
  DumpStreams d;
  d.signature = U32At(bytes, 0);
  const uint32_t count = U32At(bytes, 8);
  const uint32_t dir = U32At(bytes, 12);
  for (uint32_t i = 0; i < count && i < 64; ++i) {
    d.entries.push_back({U32At(bytes, dir + 12 * i), U32At(bytes, dir + 12 * i + 4),
                         U32At(bytes, dir + 12 * i + 8)});
  }
  return d;
}

class CrashReporterTest : public ::testing::Test {
 protected:
  std::string DumpFolder() const { return home_ / ".local/share/QuorinTool/crashDumps"; }
  void MakeDumpFolder() const { ASSERT_TRUE(fs::create_directories(DumpFolder())); }
  std::string ReportPath(const std::string& date, int n) const {
    return DumpFolder() + "/DMCrashLog" + date + "_" + std::to_string(n) + ".txt";
  }
  std::string DumpPath(const std::string& date, int n) const {
    return DumpFolder() + "/DMCrashDump" + date + "_" + std::to_string(n) + ".dmp";
  }
  // The UTC date the files were named with (the one before the run, or after it when
  // the run crossed midnight).
  std::string DateOfFiles(const std::string& before) const {
    return fs::exists(ReportPath(before, 1)) ? before : UtcDateText(std::time(nullptr));
  }

  qrtest::ScopedHome home_;
};

TEST_F(CrashReporterTest, EachKindOfCrashLeavesReportAndDumpAndStillEndsBySignal) {
  struct Case {
    const char* mode;
    int signal;
    const char* function;  // must appear in the stack trace
    int frame;             // at this index, or -1 for anywhere
    const char* fault_module;  // "exe" for the executable, or the text itself; null: any
  };
  const Case cases[] = {
      {"null-write", SIGSEGV, "crash_child!(anonymous namespace)::CrashByNullWrite()+0x", 0, "exe"},
      {"divide", SIGFPE, "crash_child!(anonymous namespace)::CrashByDivision()+0x", 0, "exe"},
      {"abort", SIGABRT, "crash_child!(anonymous namespace)::CrashByAbort()+0x", -1, nullptr},
      {"terminate", SIGABRT, "crash_child!(anonymous namespace)::CrashByNoexceptThrow()+0x", -1, nullptr},
      {"worker-null-write", SIGSEGV, "crash_child!(anonymous namespace)::CrashByNullWrite()+0x", 0, "exe"},
      // The handler runs on its alternate stack: the thread's own stack is used up.
      {"stack-overflow", SIGSEGV, "crash_child!(anonymous namespace)::CrashByStackOverflow(int)+0x", 0, "exe"},
      // Address 0 holds no code: frame 0 is "<unknown>!0x0", the caller comes next.
      {"null-call", SIGSEGV, "crash_child!(anonymous namespace)::CrashByNullCall()+0x", 1, "<unknown>"},
      // glibc aborts holding its arena's lock.
      {"double-free", SIGABRT, "crash_child!(anonymous namespace)::CrashByDoubleFree()+0x", -1, nullptr},
      // Another thread holds the loader's lock, parked in a library constructor.
      {"dlopen-parked", SIGSEGV, "crash_child!(anonymous namespace)::CrashByNullWrite()+0x", 0, "exe"},
      // Another thread holds the loader's list lock, parked in dl_iterate_phdr.
      {"phdr-parked", SIGSEGV, "crash_child!(anonymous namespace)::CrashByNullWrite()+0x", 0, "exe"},
  };
  const std::string exe = fs::canonical(kChild);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::remove_all(DumpFolder());
    MakeDumpFolder();
    const std::string before = UtcDateText(std::time(nullptr));
    const ChildEnd end = RunChild(c.mode);
    EXPECT_EQ(end.signal, c.signal) << "exit code " << end.exit_code;
    const std::string date = DateOfFiles(before);
    ASSERT_EQ(FilesIn(DumpFolder()), (std::vector<std::string>{
                                         "DMCrashDump" + date + "_1.dmp",
                                         "DMCrashLog" + date + "_1.txt"}));

    const Report r = ReadReport(ReportPath(date, 1), DumpPath(date, 1));
    ASSERT_GE(r.lines.size(), 14u);
    char code[16];
    std::snprintf(code, sizeof code, "%x", c.signal);
    EXPECT_EQ(r.lines[2], std::string("**** UNHANDLED EXCEPTION : ") + code);
    if (c.frame < 0) {
      EXPECT_TRUE(HasFrame(r, c.function)) << c.function;
    } else {
      ASSERT_GT(r.frame_lines.size(), static_cast<size_t>(c.frame));
      EXPECT_NE(r.frame_lines[c.frame].find(c.function), std::string::npos) << r.frame_lines[c.frame];
    }
    if (c.fault_module != nullptr) {
      const std::string module = std::strcmp(c.fault_module, "exe") == 0 ? exe : c.fault_module;
      EXPECT_EQ(r.lines[0], "This crash appears to have occured in the '" + module + "' module.");
      EXPECT_TRUE(r.lines[3].ends_with("(" + module + ")")) << r.lines[3];
    }
    bool executable_listed = false;
    for (const auto& m : r.module_lines) executable_listed = executable_listed || m.ends_with(" " + exe);
    EXPECT_TRUE(executable_listed);

    const std::string dump = qrtest::ReadFileText(DumpPath(date, 1));
    const DumpStreams streams = ReadDumpStreams(dump);
    EXPECT_EQ(streams.signature, 0x504d444du);  // "MDMP"
    const uint32_t exception = streams.Find(6);
    ASSERT_NE(exception, 0u);
    EXPECT_EQ(U32At(dump, exception + 8), static_cast<uint32_t>(c.signal));
    const uint32_t threads = streams.Find(3);
    ASSERT_NE(threads, 0u);
    EXPECT_EQ(U32At(dump, threads), 1u);
    EXPECT_EQ(U32At(dump, threads + 4), U32At(dump, exception)) << "crashing thread listed";
    EXPECT_EQ(U32At(dump, exception) != static_cast<uint32_t>(end.pid),
              std::string(c.mode).starts_with("worker"))
        << "the thread that crashed, not the main thread";
    EXPECT_GT(U32At(dump, threads + 4 + 32), 0u) << "with its stack memory";
    EXPECT_NE(streams.Find(4), 0u) << "module list";
    EXPECT_NE(streams.Find(7), 0u) << "system information";
  }
}

TEST_F(CrashReporterTest, SecondCrashOfTheDayTakesTheNextNumber) {
  MakeDumpFolder();
  const std::string before = UtcDateText(std::time(nullptr));
  EXPECT_EQ(RunChild("null-write").signal, SIGSEGV);
  const std::string date = DateOfFiles(before);
  EXPECT_EQ(RunChild("null-write").signal, SIGSEGV);
  if (UtcDateText(std::time(nullptr)) != date) GTEST_SKIP() << "the day changed between the crashes";
  EXPECT_EQ(FilesIn(DumpFolder()),
            (std::vector<std::string>{"DMCrashDump" + date + "_1.dmp", "DMCrashDump" + date + "_2.dmp",
                                      "DMCrashLog" + date + "_1.txt", "DMCrashLog" + date + "_2.txt"}));
  for (int n : {1, 2}) {
    const Report r = ReadReport(ReportPath(date, n), DumpPath(date, n));
    EXPECT_TRUE(HasFrame(r, "CrashByNullWrite")) << n;
  }
}

TEST_F(CrashReporterTest, TwoThreadsCrashingTogetherLeaveOneWholeReport) {
  MakeDumpFolder();
  const std::string before = UtcDateText(std::time(nullptr));
  EXPECT_EQ(RunChild("two-threads").signal, SIGSEGV);
  const std::string date = DateOfFiles(before);
  EXPECT_EQ(FilesIn(DumpFolder()), (std::vector<std::string>{"DMCrashDump" + date + "_1.dmp",
                                                             "DMCrashLog" + date + "_1.txt"}));
  // The second thread's signal waited for the report instead of ending the process
  // under it: the report runs to its module list.
  const Report r = ReadReport(ReportPath(date, 1), DumpPath(date, 1));
  EXPECT_FALSE(r.module_lines.empty());
}

TEST_F(CrashReporterTest, NothingIsWrittenWithoutTheCrashDumpsFolder) {
  const std::string data = home_ / ".local/share/QuorinTool";
  ASSERT_TRUE(fs::create_directories(data));
  EXPECT_EQ(RunChild("null-write").signal, SIGSEGV);
  EXPECT_EQ(FilesIn(data), std::vector<std::string>{}) << "the reporter creates no folder";
}

// No data folder: no report, and none at the file-system root either (where a folder
// "/QuorinTool/crashDumps" would catch it; made for the test when root may).
TEST_F(CrashReporterTest, NothingIsWrittenWithoutADataFolder) {
  const std::string at_root = "/QuorinTool/crashDumps";
  std::error_code ec;
  const bool made_at_root = !fs::exists("/QuorinTool", ec) && fs::create_directories(at_root, ec);
  {
    qrtest::ScopedNoDataFolder no_data;
    EXPECT_EQ(RunChild("null-write").signal, SIGSEGV);
  }
  EXPECT_EQ(FilesIn(at_root), std::vector<std::string>{});
  if (made_at_root) fs::remove_all("/QuorinTool", ec);
}

TEST_F(CrashReporterTest, NothingIsWrittenUnderATracer) {
  MakeDumpFolder();
  EXPECT_EQ(RunChild("null-write", {.traced = true}).signal, SIGSEGV);
  EXPECT_EQ(FilesIn(DumpFolder()), std::vector<std::string>{});
}

TEST_F(CrashReporterTest, MinidumpThatCannotBeWrittenIsRemovedAndTheReportSaysSo) {
  MakeDumpFolder();
  const std::string before = UtcDateText(std::time(nullptr));
  // Room for the report, not for the dump (its stack copy alone is larger).
  EXPECT_EQ(RunChild("null-write", {.file_size_limit = 8192}).signal, SIGSEGV);
  const std::string date = DateOfFiles(before);
  EXPECT_EQ(FilesIn(DumpFolder()), std::vector<std::string>{"DMCrashLog" + date + "_1.txt"});
  const std::vector<std::string> lines = SplitCrLf(qrtest::ReadFileText(ReportPath(date, 1)));
  const auto at = std::find(lines.begin(), lines.end(), "A minidump could not be created.");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at - 1), "") << "after the stack trace";
  EXPECT_NE(std::find(at, lines.end(), "List of loaded modules:"), lines.end())
      << "the report goes on with the modules";
}

TEST_F(CrashReporterTest, FrameWithoutSymbolShowsModuleAndAddress) {
  MakeDumpFolder();
  const std::string before = UtcDateText(std::time(nullptr));
  EXPECT_EQ(RunChild("no-symbols").signal, SIGSEGV);
  const std::string date = DateOfFiles(before);
  const Report r = ReadReport(ReportPath(date, 1), DumpPath(date, 1));
  ASSERT_FALSE(r.frame_lines.empty());
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.frame_lines[0], m, kFrameLine)) << r.frame_lines[0];
  const uint64_t pc = std::stoull(m[2], nullptr, 16);
  EXPECT_EQ(m[4].str(), "libqr_crash_without_symbols.so");
  EXPECT_EQ(m[5].str(), "0x" + Hex(pc));
  // Its caller still has its exported name.
  EXPECT_TRUE(HasFrame(r, "libqr_crash_without_symbols.so!FaultWithoutSymbols+0x"));
  // The address lies in that module's listed range.
  bool in_range = false;
  for (const auto& line : r.module_lines) {
    std::smatch mm;
    if (!std::regex_match(line, mm, kModuleLine) || !line.ends_with("/libqr_crash_without_symbols.so")) continue;
    in_range = pc >= std::stoull(mm[1], nullptr, 16) && pc < std::stoull(mm[2], nullptr, 16);
  }
  EXPECT_TRUE(in_range);
}

TEST_F(CrashReporterTest, LldbShowsTheCrashingThreadOfTheMinidump) {
  MakeDumpFolder();
  const std::string before = UtcDateText(std::time(nullptr));
  EXPECT_EQ(RunChild("null-write").signal, SIGSEGV);
  const std::string dump = DumpPath(DateOfFiles(before), 1);
  ASSERT_TRUE(fs::exists(dump));
  ASSERT_EQ(std::system("command -v lldb >/dev/null"), 0) << "lldb comes with scripts/install-deps";
  const std::string out = home_ / "lldb.txt";
  const std::string command = "lldb --no-lldbinit --batch --core '" + dump +
                              "' -o 'thread backtrace' > '" + out + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << qrtest::ReadFileText(out);
  const std::string text = qrtest::ReadFileText(out);
  EXPECT_NE(text.find("stop reason = signal SIGSEGV"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(frame #0: 0x[0-9a-f]+ crash_child`\(anonymous namespace\)::CrashByNullWrite\(\))")))
      << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(frame #1: 0x[0-9a-f]+ crash_child`main)"))) << text;
}

}  // namespace
