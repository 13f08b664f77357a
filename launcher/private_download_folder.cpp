#include "launcher/private_download_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/win/folders.h"

namespace qr::launcher {
namespace {

// A real folder (not a link), owned by this user, writable by nobody else.
bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string PrivateDownloadFolder() {
  const std::string base = win::TempFolder() + "/QRLauncher-";
  const std::string own = base + std::to_string(geteuid());
  if ((mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(own)) return own;
  // Someone else holds the name (or it is no folder): a new one, made for this run.
  std::string fresh = base + "XXXXXX";
  if (mkdtemp(fresh.data()) == nullptr || !IsPrivateFolder(fresh)) return {};
  return fresh;
}

}  // namespace qr::launcher
