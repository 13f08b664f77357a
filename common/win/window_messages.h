// Windows and window messages: a window is a handler registered by its owner with a
// class name, a title and the dispatcher of the thread that runs it. Any thread of
// this process reaches it by handle; other processes of the same user find it by
// class and title and send or post it the messages it declared (integers only).
//
// Delivery rules:
//  - SendMessage on the window's thread calls the handler directly. From another
//    thread it queues the message and blocks until the handler has returned, and
//    returns its result. While blocked, the sender handles messages sent to its own
//    thread's windows (and the messages queued to them before those), so two threads
//    sending to each other never deadlock.
//  - A send to a window that is gone, or whose thread's loop has ended, returns 0 at
//    once; sends still waiting when a window unregisters are answered with 0.
//  - PostMessage queues and returns; false when the window is gone or its loop ended.
//    To another process it never waits for the peer: true once the owner process has
//    the message (which it drops when its window does not accept it).
//  - Messages to one window are handled in the order they were queued.
//  - Across processes only integer wParam/lParam travel; a send waits at most 5000 ms
//    and yields 0 on time-out; the receiver delivers only the messages the window
//    accepts from other processes, and only from peers of the same user. FindWindow
//    asks all other processes at once with a short limit, so a stopped or stuck peer
//    costs a lookup a few hundred milliseconds at most.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/win/dispatcher.h"

namespace qr::win {

// Unique across processes: the owner's process id in the high 32 bits. 0 = no window.
using HWND = uint64_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Message numbers keep their Windows values: they cross process boundaries.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint32_t WM_NCHITTEST = 0x0084;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// WM_SYSCOMMAND codes (wParam, low four bits masked off).
inline constexpr WPARAM SC_SIZE = 0xF000;
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// WM_MOUSEWHEEL: the signed delta in the high word of wParam, in multiples of this.
inline constexpr int WHEEL_DELTA = 120;

constexpr uint16_t LoWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HiWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
constexpr WPARAM MakeWParam(uint16_t low, uint16_t high) {
  return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
constexpr int16_t WheelDelta(WPARAM w) { return static_cast<int16_t>(HiWord(w)); }

// Screen rectangle; right and bottom are exclusive.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

using WindowHandler = std::function<LRESULT(uint32_t msg, WPARAM wparam, LPARAM lparam)>;

struct WindowDefinition {
  std::string class_name;
  std::string title;  // UTF-8
  WindowHandler handler;
  // The dispatcher of the thread that owns the window (one object per thread).
  std::shared_ptr<Dispatcher> dispatcher;
  // Messages delivered when they come from another process; all others from outside
  // are dropped. Never list a message whose lParam carries a pointer.
  std::vector<uint32_t> accepted_from_other_processes;
};

// 0 when the handler or the dispatcher is missing.
HWND RegisterWindow(WindowDefinition definition);
// Unregister on the owning thread: after it returns the handler is never called
// again. Waiting sends are answered with 0, queued posts dropped, timers killed.
bool UnregisterWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

// Class and title compare without regard to ASCII case; std::nullopt matches any.
// Windows of this process are searched first, then those of other processes.
HWND FindWindow(const std::optional<std::string>& class_name,
                const std::optional<std::string>& title);

// True on the thread that runs the window (a window of this process); false for a
// window that is gone. Cheap: for checks at every window-thread-only entry.
bool IsWindowThread(HWND hwnd);

// Waits until `done()` holds or `limit` has passed. On a thread that runs windows it
// handles meanwhile the messages other threads send to them, so a worker blocked in a
// send to this thread can finish; `done` is polled every few milliseconds. True when
// `done()` held in time.
bool WaitServingSends(const std::function<bool()>& done, std::chrono::milliseconds limit);

bool SetWindowTitle(HWND hwnd, const std::string& title);
std::optional<std::string> GetWindowTitle(HWND hwnd);

// The owner keeps these current (on show, hide, move, resize); anyone may query them.
bool SetWindowVisible(HWND hwnd, bool visible);
bool IsWindowVisible(HWND hwnd);
bool SetWindowRect(HWND hwnd, const Rect& rect);
std::optional<Rect> GetWindowRect(HWND hwnd);

LRESULT SendMessage(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam);
bool PostMessage(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam);

// A post whose wParam or lParam owns something of this process that the handler frees.
// `release` frees it when the message never reaches the handler: the window is gone or
// belongs to another process (a pointer means nothing there), its loop has ended, or it
// unregisters while the message is still queued. It runs at most once, on whichever
// thread drops the message, and must not send or post. Once the handler is called the
// message is the handler's. The caller gives up ownership either way; the result says
// whether the message was queued.
bool PostOwnedMessage(HWND hwnd, uint32_t msg, WPARAM wparam, LPARAM lparam,
                      std::function<void()> release);

// Timers of a window, by id: WM_TIMER (wParam = id, lParam = 0) arrives on the
// window's thread every `period_ms` (at least 10 ms) after the previous one, never
// earlier. Setting an id again replaces its timer. Called on the window's thread, no
// tick of the killed or replaced timer arrives afterwards; from another thread one
// tick already being delivered may still arrive. False for a window that is gone or
// in another process.
bool SetTimer(HWND hwnd, uintptr_t id, uint32_t period_ms);
bool KillTimer(HWND hwnd, uintptr_t id);

// The longest a send to another process waits for its answer.
inline constexpr int kCrossProcessSendLimitMs = 5000;

}  // namespace qr::win
