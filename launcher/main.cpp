// QRLauncher: checks the DirectX prerequisite (with its window when something is
// missing), runs the updater and starts the broadcaster program.
#include "launcher/launcher_sequence.h"
#include "launcher/run_launcher_window.h"

int main(int argc, char** argv) {
  return launcher::RunLauncherSequence([&] { return launcher::RunLauncherWindow(argc, argv); });
}
