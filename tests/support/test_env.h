// Helpers every test uses: private temporary folders, scoped environment
// variables and bounded waits on conditions.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace qrtest {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at scope end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& child) const { return path_ + "/" + child; }

 private:
  std::string path_;
};

// Sets (or with nullptr unsets) an environment variable; restores the old value at scope end.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_old_ = false;
  std::string old_;
};

// A private HOME with XDG_DATA_HOME, XDG_RUNTIME_DIR and TMPDIR pointing inside it,
// so nothing a test writes reaches the real user's folders or another test.
class ScopedHome {
 public:
  ScopedHome();
  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& child) const { return dir_ / child; }

 private:
  TempDir dir_;
  ScopedEnv home_;
  ScopedEnv xdg_data_;
  ScopedEnv xdg_runtime_;
  ScopedEnv xdg_config_;
};

// No usable data folder at all: no HOME, no XDG_DATA_HOME, and a TMPDIR that is a file,
// so neither the roaming folder nor its temp fallback can be made.
class ScopedNoDataFolder {
 public:
  ScopedNoDataFolder();

 private:
  TempDir dir_;
  ScopedEnv home_;
  ScopedEnv xdg_data_;
  ScopedEnv tmp_;
};

// Polls `condition` every few milliseconds until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

// Folder of the build tree (for helper programs built beside the tests).
std::string BuildDir();

}  // namespace qrtest
