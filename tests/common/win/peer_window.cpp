// A window in a second process. Handler: prints "got <msg> <w> <l>" and returns w + l.
// Message kHang never returns; message kCallBack sends kCallBack + 1 with the same
// wParam to the window whose handle is in lParam and returns that result + 1.
// Commands on stdin: "title <text>", "place <l> <t> <r> <b>" (and show),
// "send|post <hwnd> <msg> <w> <l>", "quit".
#include <unistd.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "common/win/message_loop.h"
#include "common/win/window_messages.h"
#include "tests/common/win/peer_modes.h"

using namespace qr;

namespace peer {
namespace {

constexpr uint32_t kHang = 0x7FFF;
constexpr uint32_t kCallBack = 5000;

std::vector<uint32_t> ParseList(const std::string& text) {
  std::vector<uint32_t> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (!item.empty()) out.push_back(static_cast<uint32_t>(std::stoul(item)));
  }
  return out;
}

void ReadCommands(win::HWND self, const std::shared_ptr<win::MessageLoop>& loop) {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "title") {
      std::string title;
      std::getline(in >> std::ws, title);
      win::SetWindowTitle(self, title);
      Say("titled");
    } else if (command == "place") {
      win::Rect rect;
      in >> rect.left >> rect.top >> rect.right >> rect.bottom;
      win::SetWindowRect(self, rect);
      win::SetWindowVisible(self, true);
      Say("placed");
    } else if (command == "send" || command == "post") {
      win::HWND hwnd = 0;
      uint32_t msg = 0;
      win::WPARAM w = 0;
      win::LPARAM l = 0;
      in >> hwnd >> msg >> w >> l;
      if (command == "send") Say("result " + std::to_string(win::SendMessage(hwnd, msg, w, l)));
      else Say("posted " + std::to_string(win::PostMessage(hwnd, msg, w, l)));
    } else if (command == "quit") {
      break;
    }
  }
  loop->Post([loop] { loop->Quit(); });
}

}  // namespace

int RunWindow(const std::vector<std::string>& args) {
  if (args.size() < 3) return 2;
  auto loop = std::make_shared<win::MessageLoop>();
  win::WindowDefinition definition;
  definition.class_name = args[0];
  definition.title = args[1];
  definition.accepted_from_other_processes = ParseList(args[2]);
  definition.dispatcher = loop;
  definition.handler = [](uint32_t msg, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
    Say("got " + std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l));
    if (msg == kHang) {
      while (true) pause();
    }
    if (msg == kCallBack) return win::SendMessage(static_cast<win::HWND>(l), kCallBack + 1, w, 0) + 1;
    return static_cast<win::LRESULT>(w) + l;
  };
  const win::HWND hwnd = win::RegisterWindow(std::move(definition));
  Say("hwnd " + std::to_string(hwnd));
  std::thread commands(ReadCommands, hwnd, loop);
  loop->Run();
  win::UnregisterWindow(hwnd);
  commands.join();
  Say("bye");
  return 0;
}

}  // namespace peer
