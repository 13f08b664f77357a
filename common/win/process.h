// Starting programs: a program and its argument list (never a command text to be split
// again, so a quote or a space in a path cannot move an argument), the caller's
// environment and current folder, and nothing inherited but standard input, output and
// error.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace qr::win {

class Process {
 public:
  // Starts `program` with the argument vector {program, arguments...}. Null when it
  // cannot be started.
  static std::unique_ptr<Process> Start(const std::string& program,
                                        const std::vector<std::string>& arguments = {});
  // Starts the program held by the open file `fd` (read access is enough), whatever its
  // path names by now: the bytes a caller has checked through `fd` are the bytes that
  // run. The argument vector is {name, arguments...}. The program finds itself open on
  // descriptor 3. Null when it cannot be started.
  static std::unique_ptr<Process> StartOpenFile(int fd, const std::string& name,
                                                const std::vector<std::string>& arguments = {});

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
