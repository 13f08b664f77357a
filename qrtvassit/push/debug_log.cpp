/*
 * Appends timestamped event lines to a log file when an environment variable turns logging on, and
 * masks the signing salt out of each line. The file's path and the salt are set once, at the first
 * use. An empty path switches every later call off.
 */
#include "qrtvassit/push/debug_log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <mutex>

#include "common/net/platform_settings.h"
#include "common/win/folders.h"
#include "common/win/local_time.h"

namespace qr::qrba {
namespace {

struct DebugLogFile {
  std::mutex mutex;
  std::string path;
  std::string salt;
};

// Never destroyed: workers may still log while the process exits.
DebugLogFile& Log() {
  // A function-local static, so the setup runs once even when several threads log at the same
  // time; any failed step leaves the path empty.
  static DebugLogFile* const log = [] {
    auto* file = new DebugLogFile;
    const char* on = std::getenv(kDebugLogVariable);
    if (on == nullptr || std::string_view(on) != "1") return file;
    const std::string data = win::RoamingAppDataFolder();
    if (data.empty()) return file;
    const std::string folder = data + "/QuorinBarrageTool";
    if (!win::CreateFolders(folder)) return file;
    file->path = folder + "/debug.log";
    file->salt = net::LoadPlatformSettings().signing_salt;
    return file;
  }();
  return *log;
}

std::string Masked(std::string_view event, const std::string& salt) {
  std::string text(event);
  if (salt.empty()) return text;
  // The search resumes just past the three asterisks, so a replacement is never matched again;
  // with salt "ab", "xabyab" becomes "x***y***".
  for (size_t at = text.find(salt); at != std::string::npos; at = text.find(salt, at + 3)) {
    text.replace(at, salt.size(), "***");
  }
  return text;
}

}  // namespace

void DebugLog(std::string_view event) {
  DebugLogFile& log = Log();
  if (log.path.empty()) return;
  std::string line = Masked(event, log.salt);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  const std::tm local = win::LocalTimeNow();
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // Under the lock, the file is opened and closed for each line, so lines from different threads
  // never interleave.
  std::lock_guard<std::mutex> guard(log.mutex);
  if (std::FILE* f = std::fopen(log.path.c_str(), "a")) {
    std::fprintf(f, "%s %s\n", stamp, line.c_str());
    std::fclose(f);
  }
}

std::string DebugLogPath() { return Log().path; }

}  // namespace qr::qrba
