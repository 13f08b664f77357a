#include "launcher/updater.h"

#include "common/net/platform_settings.h"
#include "common/win/folders.h"
#include "common/win/process.h"

namespace qr::launcher {

std::string LauncherFolder() { return win::ExecutableFolder() + "/"; }

std::string UpdateManifestUrl() {
  return "http://" + net::LoadPlatformSettings().web_host + "/download/update.json";
}

void RunUpdater() {
  const std::string updater = LauncherFolder() + kUpdaterFile;
  if (!win::PathExists(updater)) return;
  // An argument list: the URL is the updater's first argument whatever the folder is called.
  std::unique_ptr<win::Process> process = win::Process::Start(updater, {UpdateManifestUrl()});
  if (process) process->Wait();
}

void StartUpdaterAndBroadcaster() {
  RunUpdater();
  const std::string broadcaster = LauncherFolder() + kBroadcasterFile;
  if (!win::PathExists(broadcaster)) return;
  // Letting go of the process leaves it running: the launcher does not wait for it.
  win::Process::Start(broadcaster);
}

}  // namespace qr::launcher
