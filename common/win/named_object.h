// Internal: names of shared objects that, as the programs expect of named objects, disappear with
// their last holder, also when holders die.
//
// Each name has a stable lock file in the per-user runtime folder. Every holder keeps a
// shared open-file-description lock on byte 1 of it for as long as it holds the name;
// opening, creating and the last close run under an exclusive lock on byte 0. So under
// that guard "nobody else holds byte 1" means the object is unheld: a leftover of a
// crashed holder is stale and gets replaced. The kernel drops a dead process's locks.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/win/unique_fd.h"

namespace qr::win::detail {

class NameHold {
 public:
  NameHold() = default;
  NameHold(NameHold&&) = default;
  NameHold& operator=(NameHold&&) = default;

  // Takes the name. `inside(no_other_holder)` runs under the guard and sets up the
  // object; returning false gives the name up again (null result).
  static std::optional<NameHold> Acquire(const std::string& kind, const std::string& name,
                                         const std::function<bool(bool no_other_holder)>& inside);

  // Gives the name up. `inside(last_holder)` runs under the guard first, so the last
  // holder can remove the object before anyone may open it again.
  void Release(const std::function<void(bool last_holder)>& inside);

  bool held() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

// The file that holds an object's memory: inside the private runtime folder, where
// only this user can create or open names (a world-writable place such as /dev/shm
// would let another user take a name first, or read the block). Separate sessions
// (test homes) never meet. Empty when the name or the folder is unusable.
std::string SharedObjectPath(const std::string& kind, const std::string& name);

}  // namespace qr::win::detail
