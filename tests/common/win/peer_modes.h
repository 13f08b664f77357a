// The modes of the win_peer helper, one file per facility.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace peer {

struct Mode {
  const char* name;
  std::function<int(const std::vector<std::string>&)> run;
};

std::vector<Mode> Modes();

// Writes one whole line to stdout and flushes it (thread-safe).
void Say(const std::string& line);

int RunWindow(const std::vector<std::string>& args);
int RunRawPost(const std::vector<std::string>& args);
int RunObjects(const std::vector<std::string>& args);
int RunModule(const std::vector<std::string>& args);
int RunEchoArgs(int argc, char** argv);

}  // namespace peer
