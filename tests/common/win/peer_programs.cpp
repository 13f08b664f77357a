// Modes about programs and modules.
//   echo-args (chosen when the helper runs under another file name): writes its
//     arguments, current folder and open descriptors to $WIN_PEER_ARGS_FILE after
//     $WIN_PEER_SLEEP_MS, and exits with its argument count.
//   module <name> <symbol>: loads a module and calls the int() function of that name.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "common/win/module.h"
#include "tests/common/win/peer_modes.h"

using namespace qr;

namespace peer {

int RunEchoArgs(int argc, char** argv) {
  if (const char* sleep_ms = std::getenv("WIN_PEER_SLEEP_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep_ms)));
  }
  const char* file = std::getenv("WIN_PEER_ARGS_FILE");
  if (!file) return 100;
  // Descriptors first, before the report file adds one of its own.
  std::string fd_lines;
  DIR* fds = opendir("/proc/self/fd");
  while (dirent* entry = fds ? readdir(fds) : nullptr) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(fds)) continue;
    fd_lines += std::string("fd ") + entry->d_name + "\n";
  }
  if (fds) closedir(fds);
  std::ofstream out(file);
  for (int i = 0; i < argc; ++i) out << "arg " << argv[i] << "\n";
  char cwd[4096];
  out << "cwd " << (getcwd(cwd, sizeof(cwd)) ? cwd : "?") << "\n" << fd_lines;
  return argc;
}

int RunModule(const std::vector<std::string>& args) {
  if (args.size() < 2) return 2;
  auto module = win::Module::Load(args[0]);
  if (!module) {
    Say("no-module");
    return 0;
  }
  auto* function = reinterpret_cast<int (*)()>(module->Symbol(args[1]));
  Say(function ? "answer " + std::to_string(function()) : "no-symbol");
  return 0;
}

}  // namespace peer
