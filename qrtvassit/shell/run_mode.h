// The run mode of the assistant, decided once from its command line.
// Embedded mode: a room number was given (started by the broadcaster program).
// Standalone mode: no argument (started by the streamer; a login window asks for the room).
#pragma once

#include <cstdint>
#include <string>

namespace qr::qrba {

// Records argv[1..] joined by single spaces as the startup argument, and the show
// command from QRBA_SHOW (default 1 = normal; 0 = hidden). Call before any toolkit sees argv.
void RecordStartup(int argc, const char* const* argv);

// Exact copy of the command line after the program name; empty when there was none.
const std::u16string& StartupArgument();
// The show command the barrage window's placement reads once.
int StartupShowCommand();
// The only mode test in the program.
bool IsStandaloneMode();
// The startup argument read as a decimal room number (0 when it holds no digits).
int32_t StartupRoomNumber();

// The room's channel id resolved by the login window (standalone mode).
int32_t LoginRoomNumber();
void SetLoginRoomNumber(int32_t cid);

// The room the push channel joins: the startup room number in embedded mode, the
// login window's result in standalone mode.
int32_t PushRoomNumber();

}  // namespace qr::qrba
