// Named objects in a second process, driven by stdin commands:
//   block-create|block-open <name> <size>, block-write <text>, block-read,
//   event <name>, set, reset, wait <ms>, hold-inner, mutex <name>, close-all, quit.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <sstream>

#include "common/win/named_event.h"
#include "common/win/named_event_state.h"
#include "common/win/named_mutex.h"
#include "common/win/shared_block.h"
#include "tests/common/win/peer_modes.h"

using namespace qr;

namespace peer {

// Handles one command per stdin line until end of input or quit, answering each with one Say line
// whose first word the test matches. The objects persist across commands and close when the
// function returns.
int RunObjects(const std::vector<std::string>&) {
  std::unique_ptr<win::SharedBlock> block;
  std::unique_ptr<win::NamedEvent> event;
  std::string event_name;
  std::unique_ptr<win::NamedMutex> mutex;
  std::string line;
  Say("ready");
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, name;
    in >> command;
    if (command == "block-create" || command == "block-open") {
      size_t size = 0;
      in >> name >> size;
      // block-create may also open a block that already exists, so the reply reports created() to
      // let the test tell which happened.
      block = command == "block-create" ? win::SharedBlock::OpenOrCreate(name, size)
                                        : win::SharedBlock::OpenExisting(name, size);
      Say(std::string("block ") + (!block ? "failed" : block->created() ? "created" : "opened"));
    } else if (command == "block-write") {
      std::string text;
      // Skipping leading whitespace and then reading the rest of the line keeps any inner spaces
      // in the text.
      std::getline(in >> std::ws, text);
      // The terminating NUL is copied too, so block-read can treat the data as a C string; the
      // text plus one byte has to fit the block's size.
      std::memcpy(block->data(), text.c_str(), text.size() + 1);
      Say("written");
    } else if (command == "block-read") {
      Say("read " + std::string(static_cast<const char*>(block->data())));
    } else if (command == "event") {
      in >> event_name;
      event = win::NamedEvent::OpenOrCreate(event_name);
      Say(std::string("event ") + (!event ? "failed" : event->created() ? "created" : "opened"));
    } else if (command == "set" || command == "reset") {
      Say((command == "set" ? event->Set() : event->Reset()) ? "done" : "failed");
    } else if (command == "wait") {
      uint32_t ms = 0;
      in >> ms;
      // Said before blocking, so the test knows the wait has begun before it sets the event from
      // its side.
      Say("waiting");
      const auto start = std::chrono::steady_clock::now();
      const auto result = event->Wait(ms);
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      // The reply gives the outcome and the elapsed milliseconds; for example, "wait 100" with no
      // set answers "timed-out" followed by roughly 100.
      Say(std::string(result == win::WaitResult::kSignalled  ? "signalled"
                      : result == win::WaitResult::kTimedOut ? "timed-out"
                                                             : "failed") +
          " " + std::to_string(took.count()));
    } else if (command == "hold-inner") {
      // Takes the event's inner lock through a view of its own and never lets go.
      auto view = win::SharedBlock::Open(win::detail::kNamedEventKind, event_name,
                                         sizeof(win::detail::NamedEventState), false);
      auto* state = static_cast<win::detail::NamedEventState*>(view->data());
      timespec forever{};
      clock_gettime(CLOCK_MONOTONIC, &forever);
      // The deadline is one hour ahead on the monotonic clock, so the lock attempt waits as long
      // as another holder keeps it.
      forever.tv_sec += 3600;
      // Exit status 3 tells the test that the inner lock could not be taken.
      if (!win::detail::LockEventState(state, forever)) return 3;
      Say("holding");
      while (true) pause();
    } else if (command == "mutex") {
      in >> name;
      bool existed = false;
      mutex = win::NamedMutex::Create(name, &existed);
      // "existed" means another holder already had the name, and "new" means this call made it.
      Say(std::string("mutex ") + (!mutex ? "failed" : existed ? "existed" : "new"));
    } else if (command == "close-all") {
      // close-all keeps the process running, so the test can check that the names come free while
      // the peer is still alive.
      block.reset();
      event.reset();
      mutex.reset();
      Say("closed");
    } else if (command == "quit") {
      break;
    }
  }
  return 0;
}

}  // namespace peer
