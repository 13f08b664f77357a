#include "common/win/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qr::win {
namespace {

// Makes `path` a 0700 folder of this user, or refuses it.
bool EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

bool IsOwnFolder(const char* path) {
  struct stat st {};
  return path && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == getuid();
}

}  // namespace

std::string RuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (IsOwnFolder(xdg)) {
    const std::string folder = std::string(xdg) + "/quorin";
    return EnsurePrivateFolder(folder) ? folder : std::string();
  }
  const std::string shared_tmp = "/tmp/quorin-run-" + std::to_string(getuid());
  if (EnsurePrivateFolder(shared_tmp)) return shared_tmp;
  // Another user made that name first in the world-writable /tmp: the home folder is
  // a place only this user can create names in.
  const char* home = std::getenv("HOME");
  if (!IsOwnFolder(home)) return {};
  const std::string folder = std::string(home) + "/.quorin-run";
  return EnsurePrivateFolder(folder) ? folder : std::string();
}

std::string RuntimeSubfolder(const std::string& name) {
  const std::string base = RuntimeFolder();
  if (base.empty()) return {};
  const std::string folder = base + "/" + name;
  return EnsurePrivateFolder(folder) ? folder : std::string();
}

}  // namespace qr::win
