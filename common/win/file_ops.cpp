/*
 * Deletes files and changes their permissions by path, rejecting empty paths.
 */
#include "common/win/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qr::win {

bool DeleteFile(const std::string& path) {
  if (path.empty()) return false;
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool MakeFileExecutable(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Keeps the existing permission bits and adds only the owner's execute bit.
  return chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR) == 0;
}

}  // namespace qr::win
