// Shared modules loaded at run time, looked up the way the programs expect for
// a plain name: the executable's own folder first, then the system's search.
#pragma once

#include <memory>
#include <string>

namespace qr::win {

class Module {
 public:
  // `name` is a file name ("libx.so") or a path (used as it is). Null when not found
  // or not loadable.
  static std::unique_ptr<Module> Load(const std::string& name);

  ~Module();  // frees the module
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // An exported symbol, or null.
  void* Symbol(const std::string& name) const;

 private:
  explicit Module(void* handle) : handle_(handle) {}

  void* handle_;
};

}  // namespace qr::win
