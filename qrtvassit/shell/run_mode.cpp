/*
 * Captures the command line once and answers the run-mode questions from it. RecordStartup must
 * run first: it joins the arguments into UTF-16 text, and an empty result means standalone mode.
 * The pushed room is the parsed argument in embedded mode, otherwise whatever SetLoginRoomNumber
 * last stored in an atomic.
 */
#include "qrtvassit/shell/run_mode.h"

#include <cstdlib>
#include <atomic>

#include "common/win/decimal.h"
#include "common/win/text.h"

namespace qr::qrba {
namespace {

struct StartupState {
  std::u16string argument;
  int show_command = 1;
};

// Written once at start-up, before any other thread exists; read-only afterwards.
StartupState& State() {
  static StartupState state;
  return state;
}

}  // namespace

void RecordStartup(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  State().argument = win::Utf8ToUtf16(joined);
  const char* show = std::getenv("QRBA_SHOW");
  // An unset or empty QRBA_SHOW keeps 1; any other value is parsed as decimal, so "0" gives 0.
  State().show_command = (show && *show) ? win::ParseDecimal32(std::string_view(show)) : 1;
}

const std::u16string& StartupArgument() { return State().argument; }

int StartupShowCommand() { return State().show_command; }

bool IsStandaloneMode() { return State().argument.empty(); }

int32_t StartupRoomNumber() { return win::ParseDecimal32(std::u16string_view(State().argument)); }

namespace {
std::atomic<int32_t>& LoginRoom() {
  static std::atomic<int32_t> cid{0};
  return cid;
}
}  // namespace

int32_t LoginRoomNumber() { return LoginRoom(); }

void SetLoginRoomNumber(int32_t cid) { LoginRoom() = cid; }

int32_t PushRoomNumber() { return IsStandaloneMode() ? LoginRoomNumber() : StartupRoomNumber(); }

}  // namespace qr::qrba
