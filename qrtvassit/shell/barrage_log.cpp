/*
 * Keeps one process-wide log file behind a mutex and builds its folder, name and entries.
 * OpenTodaysBarrageLog picks and creates the folder, names the file after today's local date and
 * opens it. WriteBarrageLogEntry then stamps, trims and appends each line until CloseBarrageLog
 * runs or another open replaces the file.
 */
#include "qrtvassit/shell/barrage_log.h"

#include <cstdio>
#include <mutex>

#include "common/win/folders.h"
#include "common/win/local_time.h"

namespace qr::qrba {
namespace {

struct LogStream {
  std::mutex mutex;
  std::FILE* file = nullptr;
};

LogStream& Stream() {
  // Function-local static, built on first use and shared by every caller.
  static LogStream s;
  return s;
}

// Longest prefix of at most `max` bytes that does not end inside a UTF-8 sequence.
size_t Utf8PrefixLength(std::string_view text, size_t max) {
  if (text.size() <= max) return text.size();
  // Steps back while the byte at the cut is a UTF-8 continuation byte (10xxxxxx), so the cut lands
  // just before a lead byte. For example, max 4 on "ab", a three-byte character and "c" (lead at
  // index 2) steps 4, 3, 2 and returns 2.
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

std::string PrepareBarrageLogFolder(bool standalone, const std::string& exe_folder) {
  std::string folder;
  if (standalone) {
    const std::string roaming = win::RoamingAppDataFolder();
    if (roaming.empty()) return {};
    folder = roaming + "/QuorinBarrageTool";
    win::CreateFolder(folder);
  } else if (win::IsWritableFolder(exe_folder) && !win::PathExists(exe_folder + "/" + kInstalledMarker)) {
    folder = exe_folder;
  } else {
    // An installed program's folder belongs to the system (even for root, who may write
    // there): the log goes to the data folder shared with the broadcaster program.
    const std::string roaming = win::RoamingAppDataFolder();
    if (roaming.empty()) return {};
    folder = roaming + "/QuorinTool";
    win::CreateFolder(folder);
  }
  folder += "/BarrageLog";
  win::CreateFolder(folder);
  return folder;
}

std::string BarrageLogFileName(const std::tm& d) {
  char name[64];
  std::snprintf(name, sizeof name, "%4d-%2d-%2d.log", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
  return name;
}

std::string FormatBarrageLogEntry(const std::tm& t, std::string_view text) {
  char stamp[64];
  const int n = std::snprintf(stamp, sizeof stamp, "[%2d:%2d:%2d]:", t.tm_hour, t.tm_min, t.tm_sec);
  std::string entry(stamp, static_cast<size_t>(n));
  // Keeps the stamp and the line break inside kMaxLogEntryBytes. An 11-byte stamp leaves 2559 - 11
  // - 1 = 2547 bytes of text.
  const size_t room = kMaxLogEntryBytes - entry.size() - 1;
  entry.append(text.substr(0, Utf8PrefixLength(text, room)));
  entry += '\n';
  return entry;
}

bool OpenBarrageLog(const std::string& full_path) {
  // Opened before the lock is taken. A failed open still closes and replaces the previous file,
  // leaving the log closed.
  std::FILE* f = std::fopen(full_path.c_str(), "a+e");
  std::lock_guard lock(Stream().mutex);
  if (Stream().file) std::fclose(Stream().file);
  Stream().file = f;
  return f != nullptr;
}

void WriteBarrageLogEntry(std::string_view text) {
  const std::string entry = FormatBarrageLogEntry(win::LocalTimeNow(), text);
  std::lock_guard lock(Stream().mutex);
  if (!Stream().file) return;
  std::fwrite(entry.data(), 1, entry.size(), Stream().file);
  // Flushing each entry keeps the file current while it stays open.
  std::fflush(Stream().file);
}

void CloseBarrageLog() {
  std::lock_guard lock(Stream().mutex);
  if (Stream().file) std::fclose(Stream().file);
  Stream().file = nullptr;
}

std::string OpenTodaysBarrageLog(bool standalone, const std::string& exe_folder) {
  const std::string folder = PrepareBarrageLogFolder(standalone, exe_folder);
  if (folder.empty()) return {};
  const std::string path = folder + "/" + BarrageLogFileName(win::LocalTimeNow());
  // The open's result is ignored, so the path is returned even when opening failed.
  OpenBarrageLog(path);
  return path;
}

}  // namespace qr::qrba
