/*
 * Builds the single-instance guard from a name hold alone, with no backing file: only a holder
 * that found no other holder under the guard owns it.
 */
#include "common/win/named_mutex.h"

namespace qr::win {

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string& name, bool* already_existed) {
  bool alone = false;
  auto hold = detail::NameHold::Acquire("mutex", name, [&](bool no_other_holder) {
    alone = no_other_holder;
    return true;
  });
  if (already_existed) *already_existed = hold && !alone;
  if (!hold) return nullptr;
  std::unique_ptr<NamedMutex> mutex(new NamedMutex);
  mutex->hold_ = std::move(*hold);
  mutex->owned_ = alone;
  return mutex;
}

NamedMutex::~NamedMutex() {
  // There is no object to remove on the last release.
  hold_.Release([](bool) {});
}

}  // namespace qr::win
