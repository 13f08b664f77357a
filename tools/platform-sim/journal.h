// The simulator's record of what it received: one JSON object per line, flushed at once,
// so a test can read it while the simulator runs. Shared by the web API and the push
// server; safe to call from any thread.
#pragma once

#include <json/json.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace qr::sim {

class Journal {
 public:
  Journal() = default;  // journals nothing
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Creates or empties the file. False when it cannot be opened.
  bool Open(const std::string& path);

  // Adds "t_ms" (milliseconds since the epoch) and "kind" to the entry and writes it as
  // one line. Does nothing when no file is open.
  void Write(const std::string& kind, Json::Value entry);

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
};

// One line of compact JSON, UTF-8 kept as it is.
std::string CompactJson(const Json::Value& value);

}  // namespace qr::sim
