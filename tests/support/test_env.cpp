/*
 * Implements the test sandbox. TempDir creates a folder with mkdtemp and removes it recursively,
 * and ScopedEnv saves one variable and restores it later. ScopedHome and ScopedNoDataFolder
 * combine the two, and their member order ensures the folder exists before variables point into it
 * and the variables are restored before it is removed. Bounded polling, whole-file reads and
 * writes, and the build-folder lookup complete the helpers.
 */
#include "support/test_env.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace qrtest {
namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the XXXXXX in templ's own buffer.
  std::string templ = std::string(base && *base ? base : "/tmp") + "/qrtest-XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const std::string& name, const char* value) : name_(name) {
  // The old value is copied now because setenv may invalidate the pointer getenv returned.
  if (const char* old = std::getenv(name.c_str())) {
    had_old_ = true;
    old_ = old;
  }
  if (value) setenv(name.c_str(), value, 1);
  else unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (had_old_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
}

namespace {
std::string MakeSub(const TempDir& d, const char* sub) {
  std::string p = d / sub;
  fs::create_directories(p);
  // Replacing the permissions with owner_all gives 0700, the mode XDG_RUNTIME_DIR is expected to
  // have.
  fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
  return p;
}
}  // namespace

// dir_ is constructed before these members, so MakeSub can create "run" inside it. XDG_DATA_HOME
// and XDG_CONFIG_HOME are unset rather than pointed anywhere.
ScopedHome::ScopedHome()
    : home_("HOME", dir_.path().c_str()),
      xdg_data_("XDG_DATA_HOME", nullptr),
      xdg_runtime_("XDG_RUNTIME_DIR", MakeSub(dir_, "run").c_str()),
      xdg_config_("XDG_CONFIG_HOME", nullptr) {}

namespace {

std::string MakeFileNamed(const TempDir& dir, const std::string& name) {
  const std::string path = dir / name;
  WriteFileText(path, "x");
  return path;
}

}  // namespace

// TMPDIR names an ordinary file holding "x", so anything that tries to create a folder under it
// fails.
ScopedNoDataFolder::ScopedNoDataFolder()
    : home_("HOME", nullptr),
      xdg_data_("XDG_DATA_HOME", nullptr),
      tmp_("TMPDIR", MakeFileNamed(dir_, "tmp-is-a-file").c_str()) {}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (condition()) return true;
    // One last check after the deadline lets a condition that became true during the final sleep
    // still count.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string BuildDir() {
  const char* d = std::getenv("QR_BUILD_DIR");
  // With QR_BUILD_DIR unset, the current directory is used.
  return d ? d : ".";
}

}  // namespace qrtest
