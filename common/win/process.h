// Starting programs the way the original platform does: a program path and a command
// text split by the Windows rules, the caller's environment and current folder, and
// nothing inherited but standard input, output and error.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace qr::win {

class Process {
 public:
  // Starts `program`. Its argument vector is `command_line` split by SplitCommandLine
  // (the first element is the program's own name, as written there); an empty command
  // line gives just `program`. Null when it cannot be started.
  static std::unique_ptr<Process> Start(const std::string& program, const std::string& command_line);

  // Letting go without Wait leaves the program running; it is reaped when it ends.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // Waits without limit; the exit code, or 128 + the signal that ended it.
  int Wait();

 private:
  explicit Process(pid_t pid) : pid_(pid) {}

  pid_t pid_;
  bool reaped_ = false;
  int exit_code_ = 0;
};

}  // namespace qr::win
