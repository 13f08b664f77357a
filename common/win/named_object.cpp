#include "common/win/named_object.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include "common/win/runtime_folder.h"

namespace qr::win::detail {
namespace {

constexpr off_t kGuardByte = 0;
constexpr off_t kHolderByte = 1;
// Guarded steps take microseconds; the bound only protects against a stopped process.
constexpr auto kGuardLimit = std::chrono::milliseconds(5000);

// Letters, digits and "._-" stay; every other byte becomes %XX. Never empty, never
// a path.
std::string Escape(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-' || (c == '.' && !out.empty())) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

constexpr size_t kMaxEscapedName = 180;

bool SetLock(int fd, short type, off_t byte) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool LockGuard(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kGuardLimit;
  auto pause = std::chrono::microseconds(100);
  while (!SetLock(fd, F_WRLCK, kGuardByte)) {
    if ((errno != EAGAIN && errno != EACCES && errno != EINTR) ||
        std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(5)) pause *= 2;
  }
  return true;
}

UniqueFd OpenLockFile(const std::string& kind, const std::string& name) {
  const std::string escaped = Escape(name);
  if (escaped.empty() || escaped.size() > kMaxEscapedName) return UniqueFd();
  const std::string folder = RuntimeSubfolder("names");
  if (folder.empty()) return UniqueFd();
  const std::string path = folder + "/" + kind + "." + escaped + ".lock";
  return UniqueFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

}  // namespace

std::optional<NameHold> NameHold::Acquire(const std::string& kind, const std::string& name,
                                          const std::function<bool(bool no_other_holder)>& inside) {
  UniqueFd fd = OpenLockFile(kind, name);
  if (!fd.valid() || !LockGuard(fd.get())) return std::nullopt;
  // Under the guard nobody else takes or converts a holder lock, so this probe is exact.
  const bool no_other_holder = SetLock(fd.get(), F_WRLCK, kHolderByte);
  if (!inside(no_other_holder)) return std::nullopt;  // closing drops every lock
  if (!SetLock(fd.get(), F_RDLCK, kHolderByte)) return std::nullopt;
  SetLock(fd.get(), F_UNLCK, kGuardByte);
  NameHold hold;
  hold.fd_ = std::move(fd);
  return hold;
}

void NameHold::Release(const std::function<void(bool last_holder)>& inside) {
  if (!fd_.valid()) return;
  // Without the guard the object is left as it is; the next opener finds it unheld
  // and replaces it.
  if (LockGuard(fd_.get())) {
    // Becomes exclusive only when no other holder remains; a failed attempt keeps
    // the shared lock as it was.
    inside(SetLock(fd_.get(), F_WRLCK, kHolderByte));
  }
  fd_.Reset();
}

std::string SharedObjectPath(const std::string& kind, const std::string& name) {
  const std::string escaped = Escape(name);
  if (escaped.empty() || escaped.size() > kMaxEscapedName) return {};
  const std::string folder = RuntimeSubfolder("objects");
  if (folder.empty()) return {};
  return folder + "/" + kind + "." + escaped;
}

}  // namespace qr::win::detail
