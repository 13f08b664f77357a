// win_peer: the second process of the system-layer integration tests.
//   win_peer window <class> <title> <accepted,...>   a window driven by stdin commands
//   win_peer raw-post <socket> <hwnd> <msg> [uid]    one post frame, optionally from another uid
//   win_peer objects                                 shared blocks, events, mutexes by stdin commands
//   win_peer module <name> <symbol>                  loads a module, calls int symbol()
// Under any other file name it echoes its arguments (see peer_programs.cpp).
// Every mode reports on stdout, one line per event.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/win/peer_modes.h"

int main(int argc, char** argv) {
  const std::string self = argv[0];
  if (self.substr(self.rfind('/') + 1) != "win_peer") return peer::RunEchoArgs(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return 2;
  const std::string mode = args[0];
  args.erase(args.begin());
  for (const auto& m : peer::Modes()) {
    if (mode == m.name) return m.run(args);
  }
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
