// A debug log for support, off unless the environment variable QRBA_DEBUG_LOG is "1":
// one line per event (worker start and stop, failures, shutdown timings) in
// <data>/QuorinBarrageTool/debug.log. No message text from the room goes in, and the
// signing salt is masked should a caller ever pass it. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace qr::qrba {

inline constexpr char kDebugLogVariable[] = "QRBA_DEBUG_LOG";

// Appends "<local time> <event>\n" when the log is on; does nothing otherwise.
void DebugLog(std::string_view event);

// The log file's path ("" when off or no data folder can be used). Read once per
// process, at the first call of either function.
std::string DebugLogPath();

}  // namespace qr::qrba
