// Stands in for a DirectX library: journals when it is loaded and when it is unloaded,
// with the file name it was loaded under.
#include <dlfcn.h>

#include <string>

#include "tests/launcher/standin_journal.h"

namespace {

std::string OwnFileName() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&OwnFileName), &info) || !info.dli_fname) return "?";
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

__attribute__((constructor)) void OnLoad() { qrtest::AppendStandinEvent({"load", OwnFileName()}); }
__attribute__((destructor)) void OnUnload() { qrtest::AppendStandinEvent({"unload", OwnFileName()}); }

}  // namespace
