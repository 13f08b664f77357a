// platform-sim: the platform's web API over HTTP and its push server over websocket, on
// 127.0.0.1. Runs until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/net/platform_settings.h"
#include "tools/platform-sim/answers.h"
#include "tools/platform-sim/flood_mix.h"
#include "tools/platform-sim/http_api.h"
#include "tools/platform-sim/journal.h"
#include "tools/platform-sim/options.h"
#include "tools/platform-sim/push_server.h"

using namespace qr;

namespace {

// An unreadable file gives an empty string rather than an error; the scenario parse then decides
// whether that is acceptable.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The flush matters when stdout is a pipe: a parent waiting for these lines sees each one at once.
void PrintListening(const char* what, int port) {
  std::printf("%s 127.0.0.1:%d\n", what, port);
  std::fflush(stdout);
}

}  // namespace

// Exits with 2 for bad options, journal, answers or scenario, with 1 when a port cannot be bound,
// and with 0 after --help or a stop signal.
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
  // Blocked before any thread exists, so SIGINT and SIGTERM wait for sigwait below instead of
  // ending the process or landing on a server thread.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // A client that disconnects mid-write then causes a write error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  sim::Journal journal;
  // With no journal path the Journal stays unopened, and every Write does nothing.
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

  // The push half binds first, so "/ajax/goimConf" can name its real port.
  sim::PushServerOptions push_options;
  push_options.port = static_cast<uint16_t>(options.ws_port);
  push_options.scenario_once = options.scenario_once;
  push_options.scenario_loop = options.scenario_loop;
  push_options.fault = options.push_fault;
  if (!options.scenario_path.empty()) {
    std::string error;
    if (!sim::ParseScenario(ReadWholeFile(options.scenario_path), push_options.scenario, error)) {
      std::fprintf(stderr, "platform-sim: scenario %s: %s\n", options.scenario_path.c_str(), error.c_str());
      return 2;
    }
  }
  // The flood replaces any scenario; option parsing already refuses --flood together with
  // --scenario.
  if (options.flood.rate > 0) {
    push_options.scenario = {sim::FloodStep(options.flood)};
    push_options.scenario_once = true;  // one raid; a reconnect gets a quiet room
  }
  // The journal kind comes from the entry's "event" field, or is "push" when the field is absent.
  sim::PushServer push(std::move(push_options), [&journal](const Json::Value& entry) {
    journal.Write(entry.get("event", "push").asString(), entry);
  });
  std::string push_error;
  if (!push.Start(push_error)) {
    std::fprintf(stderr, "platform-sim: cannot listen on 127.0.0.1:%d: %s\n", options.ws_port, push_error.c_str());
    return 1;
  }
  const int push_port = push.Port();
  PrintListening("ws", push_port);

  // Built only after the push port is known, and SetPushPort runs before Start, so no request is
  // answered with port 0.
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
  // Blocks until SIGINT or SIGTERM arrives, then stops the web half before the push half.
  sigwait(&stop_signals, &received);
  http.Stop();
  push.Stop();
  return 0;
}
