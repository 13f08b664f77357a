#include "launcher/launcher_sequence.h"

#include <chrono>
#include <thread>

#include "common/win/named_mutex.h"
#include "launcher/dx_check.h"
#include "launcher/updater.h"

namespace qr::launcher {

int RunLauncherSequence(const std::function<int()>& run_window) {
  bool already_existed = false;
  // A mutex that cannot be made at all does not stop the launcher: it goes on as the
  // only one.
  std::unique_ptr<win::NamedMutex> mutex = win::NamedMutex::Create(kLauncherMutexName, &already_existed);
  if (already_existed) return 0;  // another launcher is at work
  if (IsDirectX10Present() || run_window() != 0) {
    StartUpdaterAndBroadcaster();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return 0;
}

}  // namespace qr::launcher
