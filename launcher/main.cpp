// QRLauncher: checks the DirectX prerequisite (with its window when something is
// missing), runs the updater and starts the broadcaster program.
#include <cstdio>
#include <cstdlib>

#include "launcher/launcher_sequence.h"
#include "launcher/run_launcher_window.h"

int main(int argc, char** argv) {
  const int code = launcher::RunLauncherSequence([&] { return launcher::RunLauncherWindow(argc, argv); });
  // The install worker is never joined and may still be downloading or waiting for the
  // installer when the window closes; ending here without the static destructors keeps it
  // from posting into a system layer that is being torn down. Everything the launcher
  // holds (mutex, window, toolkit) is already released.
  std::fflush(nullptr);
  std::_Exit(code);
}
