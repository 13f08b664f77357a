// The daily chat log: every chat line appended to the chat view is also written here
// with a time stamp, as one entry "[hh:mm:ss]:text\n" (fields space-padded).
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace qr::qrba {

// Largest entry in bytes, time stamp and line break included.
inline constexpr size_t kMaxLogEntryBytes = 2559;

// The file the install rules put beside the installed programs.
inline constexpr char kInstalledMarker[] = "installed-layout";

// Standalone: <roaming data>/QuorinBarrageTool/BarrageLog; embedded: <exe_folder>/BarrageLog,
// or <roaming data>/QuorinTool/BarrageLog when the executable's folder is not writable or
// holds kInstalledMarker (an installed program, whose folder nothing writes to).
// Creates the folders that are missing (failures are silent).
std::string PrepareBarrageLogFolder(bool standalone, const std::string& exe_folder);

// "%4d-%2d-%2d.log" of the given local date, e.g. "2016- 3- 5.log".
std::string BarrageLogFileName(const std::tm& local_date);

// "[%2d:%2d:%2d]:" + text + "\n", cut so the whole entry fits kMaxLogEntryBytes
// (never inside a UTF-8 sequence; the line break is always kept).
std::string FormatBarrageLogEntry(const std::tm& local_time, std::string_view text);

// Opens the process-wide log stream in append mode; false leaves the log closed.
bool OpenBarrageLog(const std::string& full_path);
// Writes one entry with the current local time and flushes. Dropped when not open.
// Safe from any thread; entries never interleave.
void WriteBarrageLogEntry(std::string_view text);
void CloseBarrageLog();

// Start-up: folder by mode, today's name, open. Returns the path it tried.
std::string OpenTodaysBarrageLog(bool standalone, const std::string& exe_folder);

}  // namespace qr::qrba
