// Stands in for the programs around the launcher; what it does depends on the name it was
// copied under:
//   updata.exe      journals its start with its arguments, works a while (until the gate
//                   file $QRL_STANDIN_UPDATER_GATE exists, when set), journals its end
//   QuorinTool.exe  journals its start
//   dxwebsetup.exe  journals its start, waits for the gate file $QRL_STANDIN_GATE when set
//                   (bounded), copies $QRL_STANDIN_LIBRARY into the current folder under
//                   each name of $QRL_STANDIN_PROVIDES (comma separated), journals its end
// Every start line holds the name, the current folder and the arguments after argv[0].
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/standin_journal.h"

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Waits (bounded) until `gate` exists; an empty gate is open.
void WaitForGate(const std::string& gate) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!gate.empty() && !fs::exists(gate) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ProvideLibraries() {
  const std::string library = Env("QRL_STANDIN_LIBRARY");
  std::istringstream names(Env("QRL_STANDIN_PROVIDES"));
  std::string name;
  while (std::getline(names, name, ',')) {
    if (name.empty() || library.empty()) continue;
    std::error_code ec;
    fs::copy_file(library, fs::current_path() / name, fs::copy_options::overwrite_existing, ec);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = fs::read_symlink("/proc/self/exe").filename().string();
  std::vector<std::string> start{"start", name, fs::current_path().string()};
  for (int i = 1; i < argc; ++i) start.push_back(argv[i]);
  qrtest::AppendStandinEvent(start);

  if (name == "updata.exe") {
    const std::string gate = Env("QRL_STANDIN_UPDATER_GATE");
    // Long enough that a launcher not waiting for the updater would be caught.
    if (gate.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(400));
    WaitForGate(gate);
  } else if (name == "dxwebsetup.exe") {
    WaitForGate(Env("QRL_STANDIN_GATE"));
    ProvideLibraries();
  } else {
    return 0;
  }
  qrtest::AppendStandinEvent({"end", name});
  return 0;
}
