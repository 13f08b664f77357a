// broadcaster-sim: a substitute broadcaster program for the barrage assistant. Runs
// until SIGINT or SIGTERM, a script's "quit" step, or (with --run) the end of the
// program it started, whose exit code it then returns.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/dui/app.h"
#include "common/win/text.h"
#include "tools/broadcaster-sim/broadcaster_side.h"
#include "tools/broadcaster-sim/options.h"
#include "tools/broadcaster-sim/script.h"
#include "tools/broadcaster-sim/sim_window.h"

using namespace qr;

namespace {

// Each "post" step looks up the barrage window by this class and title when the step is delivered,
// so that window may appear or vanish while the simulator runs.
constexpr char kBarrageClass[] = "RERozivud";
constexpr char kBarrageTitle[] = "barrageWindow";
// Period of the poll timer, which also checks for a stop signal, so SIGINT or SIGTERM ends the run
// within about this long.
constexpr int kPollMs = 20;

// Set by the signal handler and cleared by the poll timer. The handler does nothing else and
// leaves the quit to the event loop.
std::atomic<bool> g_stop_requested{false};

void OnStopSignal(int) { g_stop_requested = true; }

// Reads in binary mode, so the text keeps its CR characters. It returns false only when the file
// cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// A step's message to the barrage window, journalled with what came of it.
void Deliver(const bsim::Step& step, sim::Journal& journal) {
  // A step without "post" delivers nothing and journals nothing.
  if (!step.message) return;
  const win::HWND barrage = win::FindWindow(kBarrageClass, kBarrageTitle);
  Json::Value entry;
  entry["msg"] = *step.message;
  entry["wparam"] = static_cast<Json::Int64>(step.wparam);
  entry["lparam"] = static_cast<Json::Int64>(step.lparam);
  // With no barrage window, the entry still goes to the journal, with found false and neither
  // answer nor ok.
  entry["found"] = barrage != 0;
  if (barrage != 0) {
    // A sent message journals the value returned as answer; a posted one journals whether posting
    // succeeded as ok.
    if (step.send) {
      entry["answer"] = static_cast<Json::Int64>(win::SendMessage(
          barrage, *step.message, static_cast<win::WPARAM>(step.wparam), static_cast<win::LPARAM>(step.lparam)));
    } else {
      entry["ok"] = win::PostMessage(barrage, *step.message, static_cast<win::WPARAM>(step.wparam),
                                     static_cast<win::LPARAM>(step.lparam));
    }
  }
  journal.Write("posted", entry);
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is left out. Any error in the options, the script or the journal ends the run with 2
  // before a window exists.
  const bsim::ParsedOptions parsed =
      bsim::ParseBroadcasterOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok) {
    std::fprintf(stderr, "broadcaster-sim: %s (see --help)\n", parsed.error.c_str());
    return 2;
  }
  const bsim::BroadcasterOptions& options = parsed.options;
  if (options.show_help) {
    std::fputs(bsim::BroadcasterHelpText().c_str(), stdout);
    return 0;
  }
  std::vector<bsim::Step> steps;
  if (!options.script_path.empty()) {
    std::string text, error;
    if (!ReadWholeFile(options.script_path, text)) {
      std::fprintf(stderr, "broadcaster-sim: cannot read the script %s\n", options.script_path.c_str());
      return 2;
    }
    if (!bsim::ParseScript(text, steps, error)) {
      std::fprintf(stderr, "broadcaster-sim: script %s: %s\n", options.script_path.c_str(), error.c_str());
      return 2;
    }
  }
  sim::Journal journal;
  if (!options.journal_path.empty() && !journal.Open(options.journal_path)) {
    std::fprintf(stderr, "broadcaster-sim: cannot write the journal %s\n", options.journal_path.c_str());
    return 2;
  }
  // A write to a closed pipe, such as stdout read by a parent that has gone, then fails instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGINT, OnStopSignal);
  signal(SIGTERM, OnStopSignal);

  // Qt sees only the program name: every argument is ours (or the started program's).
  int qt_argc = 1;
  QApplication qt(qt_argc, argv);
  dui::SApplication app(QString::fromLatin1("OBSWindowClass"));

  // The side works on the journal and the options. The window draws from the side and hands it
  // every message at WM_USER or above.
  bsim::BroadcasterSide side(journal, options);
  bsim::SimWindow window(side);
  if (!window.Create(options.x, options.y, options.width, options.height)) {
    std::fprintf(stderr, "broadcaster-sim: cannot create its window\n");
    return 1;
  }
  window.ShowWindow(dui::SW_SHOWNORMAL);
  Json::Value ready;
  // The ready entry and the stdout line give a driver the window handle to aim at. The flush makes
  // the line visible at once through a pipe.
  ready["hwnd"] = static_cast<Json::UInt64>(window.GetHwnd());
  ready["pid"] = static_cast<Json::Int64>(getpid());
  ready["dm_block"] = side.dm_open();
  journal.Write("ready", ready);
  std::printf("window %llu\n", static_cast<unsigned long long>(window.GetHwnd()));
  std::fflush(stdout);

  int exit_code = 0;
  // Script steps and stdin steps share this path: state changes first, then the message, then a
  // redraw, and the quit last. So a step with both "post" and "quit" delivers before stopping.
  const auto apply = [&](const bsim::Step& step) {
    side.Apply(step);
    Deliver(step, journal);
    window.ShowState();
    // The quit carries exit_code as it stands, which is 0 unless a --run program has already
    // ended.
    if (step.quit) app.PostQuitMessage(exit_code);
  };

  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // exchange clears the flag, so one signal posts one quit.
    if (g_stop_requested.exchange(false)) app.PostQuitMessage(exit_code);
    side.Poll();
    window.ShowState();
  });
  poll.start(kPollMs);

  // Every step is scheduled now, relative to this moment rather than to the previous step. Each
  // timer gets its own copy of the step, and apply stays alive because the loop runs inside main.
  for (const bsim::Step& step : steps) {
    QTimer::singleShot(static_cast<int>(step.at_ms), &window, [&apply, step] { apply(step); });
  }

  std::unique_ptr<QSocketNotifier> input;
  std::string pending_input;
  if (options.stdin_steps) {
    input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(input.get(), &QSocketNotifier::activated, [&] {
      char buffer[4096];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
      if (n <= 0) {
        input->setEnabled(false);  // end of input: the script and the program go on
        return;
      }
      // Input is buffered until a newline, so a step split across reads is parsed whole. A last
      // line without a newline is never applied.
      pending_input.append(buffer, static_cast<size_t>(n));
      size_t newline;
      while ((newline = pending_input.find('\n')) != std::string::npos) {
        const std::string line = pending_input.substr(0, newline);
        pending_input.erase(0, newline + 1);
        bsim::Step step;
        std::string error;
        // Blank lines are skipped quietly. Any other line that is not a step, including one
        // starting with "#", is reported and dropped while later lines still run.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (bsim::ParseStep(line, step, error)) {
          apply(step);
        } else {
          std::fprintf(stderr, "broadcaster-sim: step ignored: %s\n", error.c_str());
        }
      }
    });
  }

  QProcess program;
  if (!options.run.empty()) {
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList args;
    for (size_t i = 1; i < options.run.size(); ++i) args << QString::fromStdString(options.run[i]);
    QObject::connect(&program, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
      exit_code = status == QProcess::NormalExit ? code : 1;  // a crash is a failure, whatever its signal
      Json::Value entry;
      entry["code"] = exit_code;
      entry["crashed"] = status != QProcess::NormalExit;
      journal.Write("exited", entry);
      app.PostQuitMessage(exit_code);
    });
    QObject::connect(&program, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
      // Only a failed start is handled here; a later crash arrives through finished.
      if (error != QProcess::FailedToStart) return;
      // 127 marks a program that could not be started.
      exit_code = 127;
      Json::Value entry;
      entry["code"] = exit_code;
      entry["error"] = "cannot start " + options.run[0];
      journal.Write("exited", entry);
      app.PostQuitMessage(exit_code);
    });
    program.start(QString::fromStdString(options.run[0]), args);
    // The started entry is written only when the program is running within ten seconds.
    if (program.waitForStarted(10000)) {
      Json::Value entry;
      entry["program"] = options.run[0];
      entry["pid"] = static_cast<Json::Int64>(program.processId());
      journal.Write("started", entry);
    }
  }

  // Runs until a quit is posted by a signal, a quit step or the started program's end.
  app.Run(&window);
  poll.stop();
  if (program.state() != QProcess::NotRunning) {
    // Asked to stop before the program ended: it goes too, and the exit code stays ours.
    QObject::disconnect(&program, nullptr, nullptr, nullptr);
    // terminate asks the program to end; after three seconds kill forces it, and the last wait
    // collects its exit.
    program.terminate();
    if (!program.waitForFinished(3000)) program.kill();
    program.waitForFinished(1000);
  }
  window.DestroyWindow();
  return exit_code;
}
