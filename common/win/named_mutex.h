// A named mutex as a single-instance guard: created owned, telling whether another
// process already had it; released when the holder closes it, exits or dies.
#pragma once

#include <memory>
#include <string>

#include "common/win/named_object.h"

namespace qr::win {

class NamedMutex {
 public:
  // Null when the name cannot be taken at all. `already_existed` is true when another
  // holder had the name; this holder then does not own it.
  static std::unique_ptr<NamedMutex> Create(const std::string& name, bool* already_existed);

  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool owned() const { return owned_; }

 private:
  NamedMutex() = default;

  detail::NameHold hold_;
  bool owned_ = false;
};

}  // namespace qr::win
