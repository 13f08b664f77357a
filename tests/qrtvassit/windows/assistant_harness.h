// The real QuorinBarrageTool for end-to-end tests: a copy of the executable in a private
// folder (embedded mode writes its chat log beside it), started with a command line,
// found through the window registry and driven through the X server like a person
// would (xdotool), with screenshots saved under the build folder.
#pragma once

#include <sys/types.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/win/window_messages.h"
#include "support/test_env.h"

using namespace qr;

namespace qrtest {

class AssistantProcess {
 public:
  // No arguments: standalone mode; a room number: embedded mode.
  explicit AssistantProcess(std::vector<std::string> args);
  ~AssistantProcess();  // kills it when still running
  AssistantProcess(const AssistantProcess&) = delete;
  AssistantProcess& operator=(const AssistantProcess&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& folder() const { return dir_.path(); }
  // The exit code once it has exited by itself within `limit`.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);
  bool Running();

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// A window of the assistant (host class "RERozivud") by its title, waited for.
win::HWND WaitForAssistantWindow(const std::string& title,
                                 std::chrono::milliseconds limit = std::chrono::seconds(20));
QRect WindowRect(win::HWND hwnd);

// The X server: pointer, keyboard, window properties, screenshots.
void ClickAt(QPoint screen, int button = 1);
void MoveTo(QPoint screen);
void Drag(QPoint from, QPoint to);
void TypeText(const std::string& text);
void PressKey(const std::string& key);  // "Return", "BackSpace"...
// Holds the key down for `duration` (the X server repeats it meanwhile), then lets go.
void HoldKey(const std::string& key, std::chrono::milliseconds duration);
// The X window of a top-level window by its exact title (0 when none).
unsigned long XWindowByTitle(const std::string& title);
// _NET_WM_WINDOW_OPACITY as 0-255 (255 when the property is absent).
int XWindowAlpha(unsigned long xwindow);
// False while the window's input shape is empty (clicks fall through it).
bool XWindowTakesInput(unsigned long xwindow);
// Mapped and viewable on the X server (clicks can reach it).
bool XWindowViewable(unsigned long xwindow);
// The X server's keyboard focus is on this window.
bool XWindowHasFocus(unsigned long xwindow);
// The window manager's close request (WM_DELETE_WINDOW).
void RequestClose(unsigned long xwindow);
// What the X server shows in `rect`, also saved as screenshots/<name>.png.
QImage Screenshot(const QRect& rect, const std::string& name);

// The assistant's settings file of a run mode, and one key of it.
std::string SettingsPath(bool standalone);
std::string SettingValue(bool standalone, const std::string& key);
void WriteSetting(bool standalone, const std::string& key, const std::string& value);

}  // namespace qrtest
