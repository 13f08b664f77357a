// Runs the real platform-sim as a child process on free ports for a test, and points
// the platform settings (QRBA_API_HOST, QRBA_WEB_HOST) at it while it lives.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace qrtest {

class SimProcess {
 public:
  // `extra_args` are added after "--http-port 0 --ws-port 0 --journal <file>".
  explicit SimProcess(const std::vector<std::string>& extra_args = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool started() const { return http_port_ > 0; }
  int http_port() const { return http_port_; }
  int ws_port() const { return ws_port_; }
  // The journal's lines so far.
  std::vector<std::string> JournalLines() const;
  // Lines whose text contains `needle`.
  int CountJournal(const std::string& needle) const;
  const std::string& journal_path() const { return journal_; }
  void Kill();

 private:
  TempDir dir_;
  std::string journal_;
  pid_t pid_ = -1;
  int http_port_ = 0;
  int ws_port_ = 0;
  std::unique_ptr<ScopedEnv> api_host_;
  std::unique_ptr<ScopedEnv> web_host_;
};

// Writes `lines` as a JSON-lines scenario file into `dir` and returns its path.
std::string WriteScenario(const TempDir& dir, const std::vector<std::string>& lines);

}  // namespace qrtest
