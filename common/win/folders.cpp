/*
 * Resolves user and program folders from environment variables and /proc/self/exe, with a private
 * folder under the temp folder as the fallback. Paths from the environment are used only when they
 * are absolute and not the root. Existence checks use stat, which follows symbolic links.
 */
#include "common/win/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <filesystem>

namespace qr::win {
namespace {

std::string StripTrailingSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool Usable(const std::string& p) { return !p.empty() && p[0] == '/' && p != "/"; }

}  // namespace

bool FolderExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsWritableFolder(const std::string& path) {
  return FolderExists(path) && access(path.c_str(), W_OK | X_OK) == 0;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool CreateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (mkdir(path.c_str(), 0755) == 0) return true;
  // An existing entry counts only when it is a folder.
  return errno == EEXIST && FolderExists(path);
}

bool CreateFolders(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  // Errors are ignored, and the result is whether the folder exists afterwards.
  std::filesystem::create_directories(path, ec);
  return FolderExists(path);
}

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  if (t && t[0] == '/') {
    std::string p = StripTrailingSlashes(t);
    // A TMPDIR of "/" strips to "/", which is not Usable, so /tmp is used.
    if (Usable(p)) return p;
  }
  return "/tmp";
}

std::string TempFallbackFolder() {
  std::string p = TempFolder() + "/quorin-" + std::to_string(getuid());
  if (mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // lstat refuses a symbolic link in this place, and the owner must be this user; with TMPDIR
  // unset and uid 1000 the folder is /tmp/quorin-1000.
  if (lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  return p;
}

std::string RoamingAppDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    std::string p = StripTrailingSlashes(xdg);
    if (Usable(p) && CreateFolders(p)) return p;
  }
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    std::string h = StripTrailingSlashes(home);
    if (Usable(h)) {
      std::string p = h + "/.local/share";
      if (CreateFolders(p)) return p;
    }
  }
  return TempFallbackFolder();
}

std::string ExecutablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string ExecutableFolder() {
  std::string p = ExecutablePath();
  auto slash = p.rfind('/');
  // "/usr/bin/app" gives "/usr/bin", and a file at the root gives "/"; an empty path, as when
  // reading the link failed, gives ".".
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

}  // namespace qr::win
