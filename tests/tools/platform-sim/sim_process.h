// A platform-sim for a test of the assistant's parts: the real binary on free ports with a
// journal, and the platform settings (QRBA_API_HOST, QRBA_WEB_HOST) pointing at it while it
// lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "tools/platform-sim/sim_harness.h"

namespace qrtest {

class SimProcess {
 public:
  // `extra_args` follow "--journal <file>"; the ports are picked free.
  explicit SimProcess(const std::vector<std::string>& extra_args = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool started() const { return sim_ && sim_->ready() && sim_->ws_port() > 0; }
  int http_port() const { return sim_->http_port(); }
  int ws_port() const { return sim_->ws_port(); }
  // The journal's lines so far.
  std::vector<std::string> JournalLines() const;
  // Lines whose text contains `needle`.
  int CountJournal(const std::string& needle) const;
  const std::string& journal_path() const { return journal_; }
  void Kill();

 private:
  TempDir dir_;
  std::string journal_;
  std::unique_ptr<PlatformSim> sim_;
  std::unique_ptr<ScopedEnv> api_host_;
  std::unique_ptr<ScopedEnv> web_host_;
};

// Writes `lines` as a JSON-lines scenario file into `dir` and returns its path.
std::string WriteScenario(const TempDir& dir, const std::vector<std::string>& lines);

}  // namespace qrtest
