// Runs the real platform-sim as a child process for tests: on free ports, stopped (and
// killed if need be) at scope end, killed by the system if the test process dies.
#pragma once

#include <json/json.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace qrtest {

// $QR_BUILD_DIR/tools/platform-sim/platform-sim
std::string PlatformSimPath();

class PlatformSim {
 public:
  // Adds "--http-port 0" and "--ws-port 0" unless `args` name the ports, then waits
  // (bounded) for the "http 127.0.0.1:PORT" line.
  explicit PlatformSim(std::vector<std::string> args = {});
  ~PlatformSim();
  PlatformSim(const PlatformSim&) = delete;
  PlatformSim& operator=(const PlatformSim&) = delete;

  bool ready() const { return http_port_ > 0; }
  int http_port() const { return http_port_; }
  int ws_port() const { return ws_port_; }  // 0 until a push server reports its line
  std::string http_host() const { return "127.0.0.1:" + std::to_string(http_port_); }
  std::string http_base() const { return "http://" + http_host(); }
  pid_t pid() const { return pid_; }

  // SIGTERM, then a bounded wait; the exit code, -1 when it did not exit by itself in time.
  int Stop();

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int http_port_ = 0;
  int ws_port_ = 0;
};

struct SimRun {
  bool exited = false;  // false: it was still running at the limit and was killed
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs platform-sim with `args` until it exits (for command lines it must refuse).
SimRun RunPlatformSim(const std::vector<std::string>& args,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));

// Every line of a journal file parsed as JSON (unparsable lines become null values).
std::vector<Json::Value> ReadJournal(const std::string& path);

// The entries of kind "http" whose path is `path`.
std::vector<Json::Value> JournalRequests(const std::string& journal_path, const std::string& path);

// The value of `key` in an entry's "query" or "form" pair list, empty when absent.
std::string PairValue(const Json::Value& pairs, const std::string& key);

}  // namespace qrtest
