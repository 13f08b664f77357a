#include "launcher/dx_install_worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "common/net/http.h"
#include "common/net/platform_settings.h"
#include "common/win/file_ops.h"
#include "common/win/folders.h"
#include "common/win/process.h"
#include "common/win/text.h"
#include "common/win/unique_fd.h"
#include "launcher/dx_status.h"
#include "launcher/file_digest.h"
#include "launcher/private_download_folder.h"

namespace qr::launcher {
namespace {

constexpr std::chrono::milliseconds kStartPause{1000};

void Post(win::HWND window, DxStatus status, win::LPARAM lparam = 0) {
  win::PostMessage(window, kDxStatusMessage, status, lparam);
}

void OnProgress(double total, double received, void* context) {
  const auto window = static_cast<win::HWND>(reinterpret_cast<uintptr_t>(context));
  const win::LPARAM percent = total > 0 ? static_cast<win::LPARAM>(received / total * 100) : 0;
  Post(window, kDxDownloading, percent);
}

// Runs the installer and waits for it. The file is opened once: its digest is checked
// through that descriptor and the program started from it, so the bytes checked are the
// bytes that run; only the configured digest is ever started.
void RunInstaller(const std::string& path, const std::string& expected_sha256) {
  const win::detail::UniqueFd file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!file.valid() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return;
  if (!FdMatchesSha256(file.get(), expected_sha256)) return;
  if (fchmod(file.get(), 0700) != 0) return;
  if (std::unique_ptr<win::Process> installer = win::Process::StartOpenFile(file.get(), path)) installer->Wait();
}

}  // namespace

std::string DxInstallerPath() {
  const std::string folder = PrivateDownloadFolder();
  return folder.empty() ? std::string() : folder + "/" + kDxInstallerFile;
}

void DxInstallWorker(win::HWND window) {
  std::this_thread::sleep_for(kStartPause);
  const std::string target = DxInstallerPath();
  if (target.empty()) {
    Post(window, kDxDownloadFailed);
    return;
  }
  win::DeleteFile(target);  // never run what an earlier run left there
  const net::PlatformSettings settings = net::LoadPlatformSettings();
  net::HttpOptions options;
  options.require_status_200 = true;
  options.create_new = true;
  const bool downloaded =
      net::HttpDownloadFile(win::Utf8ToUtf16(settings.dx_url), target, &OnProgress,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(window)), options);
  if (!downloaded) {
    Post(window, kDxDownloadFailed);
    return;
  }
  Post(window, kDxDownloaded);
  RunInstaller(target, settings.dx_sha256);
  Post(window, kDxInstallerEnded);
}

void StartDxInstallWorker(win::HWND window) {
  try {
    std::thread(DxInstallWorker, window).detach();
  } catch (const std::system_error&) {
    // Without a worker the window keeps its first status line; the streamer can still
    // download by hand or close it.
  }
}

}  // namespace qr::launcher
