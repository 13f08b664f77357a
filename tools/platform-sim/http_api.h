// platform-sim's web API half: an HTTP server on 127.0.0.1 that journals every request,
// checks signed ones, and answers from the canned answers, files given with --serve
// included.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/platform-sim/answers.h"
#include "tools/platform-sim/journal.h"
#include "tools/platform-sim/options.h"

namespace qr::sim {

class HttpApi {
 public:
  HttpApi(Answers answers, std::vector<ServedFile> served, std::string salt, Journal& journal);
  ~HttpApi();  // stops
  HttpApi(const HttpApi&) = delete;
  HttpApi& operator=(const HttpApi&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port). The bound port, or -1.
  int Bind(int port);
  // The push server's port, put into answers at "{ws_port}".
  void SetPushPort(int port);
  // Serves on a thread of its own until Stop.
  void Start();
  // Ends delays in progress and stops serving. Safe to call more than once.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qr::sim
