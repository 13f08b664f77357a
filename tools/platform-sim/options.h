// platform-sim's command line.
#pragma once

#include <string>
#include <vector>

#include "tools/platform-sim/push_faults.h"
#include "tools/platform-sim/flood_options.h"

namespace qr::sim {

struct ServedFile {
  std::string url_path;  // starts with '/'
  std::string file;
  bool unsized = false;       // sent chunked, without Content-Length
  int bytes_per_second = 0;   // 0: all at once
};

struct SimOptions {
  int http_port = 18080;  // 0 picks a free port
  int ws_port = 18081;    // 0 picks a free port
  std::string journal_path;
  std::string answers_path;
  std::string scenario_path;
  bool scenario_once = false;  // play the scenario on the first connection only
  bool scenario_loop = false;  // repeat the scenario for as long as a connection lasts
  std::vector<ServedFile> served;
  int serve_rate = 0;  // bytes per second for every served file; 0: all at once
  PushFault push_fault = PushFault::kNone;
  bool show_help = false;
  FloodOptions flood;
};

struct ParsedOptions {
  bool ok = false;
  SimOptions options;
  std::string error;
};

ParsedOptions ParseSimOptions(const std::vector<std::string>& args);

std::string SimHelpText();

}  // namespace qr::sim
