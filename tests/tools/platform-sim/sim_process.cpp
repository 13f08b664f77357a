/*
 * Wraps PlatformSim for tests of other parts. The constructor puts --journal, pointing into its
 * own temp folder, in front of the caller's arguments and starts the simulator. Only if the
 * simulator reports a port does it point QRBA_API_HOST and QRBA_WEB_HOST at its host:port, for as
 * long as the wrapper lives. The journal queries reread the whole file on each call.
 */
#include "tools/platform-sim/sim_process.h"

#include <sstream>

namespace qrtest {

// dir_ is declared before journal_, so the folder exists when the path is built from it.
SimProcess::SimProcess(const std::vector<std::string>& extra_args) : journal_(dir_ / "journal.jsonl") {
  std::vector<std::string> args = {"--journal", journal_};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  sim_ = std::make_unique<PlatformSim>(std::move(args));
  if (sim_->ready()) {
    // The overrides are set only once the simulator is up, so a failed start leaves the
    // environment unchanged.
    api_host_ = std::make_unique<ScopedEnv>("QRBA_API_HOST", sim_->http_host().c_str());
    web_host_ = std::make_unique<ScopedEnv>("QRBA_WEB_HOST", sim_->http_host().c_str());
  }
}

SimProcess::~SimProcess() { Kill(); }

void SimProcess::Kill() {
  if (sim_) sim_->Stop();
}

std::vector<std::string> SimProcess::JournalLines() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileText(journal_));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

int SimProcess::CountJournal(const std::string& needle) const {
  int n = 0;
  // Counts matching lines, not occurrences: a line containing `needle` twice adds 1.
  for (const auto& l : JournalLines()) n += l.find(needle) != std::string::npos;
  return n;
}

std::string WriteScenario(const TempDir& dir, const std::vector<std::string>& lines) {
  // The static counter gives each call a new file name, even when called with different folders.
  static int counter = 0;
  const std::string path = dir / ("scenario" + std::to_string(++counter) + ".jsonl");
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  WriteFileText(path, text);
  return path;
}

}  // namespace qrtest
