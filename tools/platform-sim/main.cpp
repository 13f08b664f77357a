// platform-sim: the platform's web API over HTTP and its push server over websocket, on
// 127.0.0.1. Runs until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/net/platform_settings.h"
#include "tools/platform-sim/answers.h"
#include "tools/platform-sim/http_api.h"
#include "tools/platform-sim/journal.h"
#include "tools/platform-sim/options.h"

namespace {

void PrintListening(const char* what, int port) {
  std::printf("%s 127.0.0.1:%d\n", what, port);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const sim::ParsedOptions parsed = sim::ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok) {
    std::fprintf(stderr, "platform-sim: %s (see --help)\n", parsed.error.c_str());
    return 2;
  }
  const sim::SimOptions& options = parsed.options;
  if (options.show_help) {
    std::fputs(sim::SimHelpText().c_str(), stdout);
    return 0;
  }

  // Every thread started from here on inherits the blocked signals; main waits for them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  sim::Journal journal;
  if (!options.journal_path.empty() && !journal.Open(options.journal_path)) {
    std::fprintf(stderr, "platform-sim: cannot write the journal %s\n", options.journal_path.c_str());
    return 2;
  }
  sim::Answers answers = sim::Answers::Defaults();
  if (!options.answers_path.empty()) {
    std::string error;
    if (!answers.LoadFile(options.answers_path, error)) {
      std::fprintf(stderr, "platform-sim: %s\n", error.c_str());
      return 2;
    }
  }

  // The push server's port goes into "/ajax/goimConf"; the push half, once it runs, binds
  // first and reports its real port (and prints its "ws" line) before the http line.
  const int push_port = options.ws_port;

  sim::HttpApi http(std::move(answers), options.served, net::LoadPlatformSettings().signing_salt, journal);
  const int http_port = http.Bind(options.http_port);
  if (http_port < 0) {
    std::fprintf(stderr, "platform-sim: cannot listen on 127.0.0.1:%d\n", options.http_port);
    return 1;
  }
  http.SetPushPort(push_port);
  http.Start();
  PrintListening("http", http_port);

  int received = 0;
  sigwait(&stop_signals, &received);
  http.Stop();
  return 0;
}
