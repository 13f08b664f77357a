// QRLauncher: checks the DirectX prerequisite (with its window when something is
// missing), runs the updater and starts the broadcaster program.
#include <cstdio>
#include <cstdlib>

#include "common/win/info_options.h"
#include "launcher/launcher_sequence.h"
#include "launcher/run_launcher_window.h"

using namespace qr;

namespace {

constexpr win::ProgramInfo kInfo{
    "QRLauncher",
    "Checks that the broadcaster program's DirectX libraries are present (downloading and\n"
    "running their installer in a progress window when they are not), runs the updater\n"
    "updata.exe beside the launcher and starts the broadcaster program QuorinTool.exe.\n"
    "One launcher runs at a time.\n\n"
    "  --help      this text\n"
    "  --version   the version\n",
    ""};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = win::AnswerInfoOption(argc, argv, kInfo)) return *code;
  const int code = launcher::RunLauncherSequence([&] { return launcher::RunLauncherWindow(argc, argv); });
  // The install worker is never joined and may still be downloading or waiting for the
  // installer when the window closes; ending here without the static destructors keeps it
  // from posting into a system layer that is being torn down. Everything the launcher
  // holds (mutex, window, toolkit) is already released.
  std::fflush(nullptr);
  std::_Exit(code);
}
