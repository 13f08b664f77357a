// The real broadcaster-sim for a test: started with a journal in a private folder and
// steps taken from its standard input, so a test changes what it does while it runs.
#pragma once

#include <sys/types.h>

#include <json/json.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace qrtest {

class BroadcasterSimProcess {
 public:
  // `args` follow "--journal <file> --stdin"; a "--run ..." among them must come last.
  explicit BroadcasterSimProcess(const std::vector<std::string>& args = {});
  ~BroadcasterSimProcess();  // SIGKILL when still running
  BroadcasterSimProcess(const BroadcasterSimProcess&) = delete;
  BroadcasterSimProcess& operator=(const BroadcasterSimProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Its window exists (journal entry "ready"), waited for.
  bool WaitReady(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // One step (a JSON object) applied at once.
  void Step(const std::string& json);
  // The journal entries of one kind so far, oldest first.
  std::vector<Json::Value> Entries(const std::string& kind) const;
  // The "text" members of those entries.
  std::vector<std::string> Texts(const std::string& kind) const;
  // Messages received with this number.
  int CountMessages(uint32_t msg) const;
  void Signal(int signal);
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);
  const std::string& journal_path() const { return journal_; }

 private:
  TempDir dir_;
  std::string journal_;
  pid_t pid_ = -1;
  int to_child_ = -1;
  std::optional<int> exit_code_;
};

}  // namespace qrtest
