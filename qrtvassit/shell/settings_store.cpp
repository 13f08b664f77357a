#include "qrtvassit/shell/settings_store.h"

#include <mutex>

#include "common/win/file.h"
#include "common/win/folders.h"
#include "common/win/profile.h"
#include "qrtvassit/shell/run_mode.h"

namespace qr::qrba {
namespace {

struct SettingsPath {
  std::mutex mutex;
  std::string path;
};

SettingsPath& Path() {
  static SettingsPath p;
  return p;
}

void EnsureRoomId(const std::string& file) {
  if (win::ReadProfileInt(file, kSettingsSection, key::kRoomId, 0) == 0) {
    win::WriteProfileInt(file, kSettingsSection, key::kRoomId, kDefaultRoomId);
  }
}

}  // namespace

std::string ResolveDataFolder(bool standalone) {
  const std::string roaming = win::RoamingAppDataFolder();
  if (roaming.empty()) return {};
  return roaming + (standalone ? "/QuorinBarrageTool" : "/QuorinTool");
}

std::string ResolveDataFolder() { return ResolveDataFolder(IsStandaloneMode()); }

void InitSettingsFile(const std::string& folder, const std::string& file_name) {
  std::string base = folder;
  if (base.empty()) base = win::TempFallbackFolder();
  // With no usable folder there is no settings file: reads give their defaults and
  // writes do nothing, rather than a path formed at the file-system root.
  const std::string profiles = base.empty() ? std::string() : base + "/profiles";
  const std::string file = profiles.empty() ? std::string() : profiles + "/" + file_name;
  {
    std::lock_guard lock(Path().mutex);
    Path().path = file;
  }
  if (file.empty()) return;
  if (!win::PathExists(file)) {
    // One attempt: when the file still cannot be made, keep the path and stop here.
    win::CreateFolders(profiles);
    if (!win::CreateEmptyFile(file)) return;
  }
  EnsureRoomId(file);
}

std::string SettingsFile() {
  std::lock_guard lock(Path().mutex);
  return Path().path;
}

bool ExitTimeElapsed(uint32_t exit_time, uint32_t now_tick) {
  if (exit_time == 0) return false;
  const uint32_t elapsed_ms = now_tick - exit_time;  // wraps like the tick count
  return elapsed_ms / 1000u > 180u;
}

}  // namespace qr::qrba
