// Message-loop filters: see the key messages of every host window before the focused
// control does (pre-translation), and may consume them.
#pragma once

#include "common/win/window_messages.h"

namespace qr::dui {

struct Msg {
  win::HWND hwnd = 0;  // the host window the message is for (0 for other windows)
  uint32_t message = 0;  // WM_KEYDOWN or WM_KEYUP
  win::WPARAM wparam = 0;  // virtual-key code
  win::LPARAM lparam = 0;  // kAutoRepeatBit for the repeats of a held key
};

inline constexpr win::LPARAM kAutoRepeatBit = 0x40000000;
// A held key comes as repeated press/release pairs; these are the repeats.
inline bool IsAutoRepeat(const Msg& msg) { return (msg.lparam & kAutoRepeatBit) != 0; }

class IMessageFilter {
 public:
  virtual ~IMessageFilter() = default;
  // True consumes the message.
  virtual bool PreTranslateMessage(const Msg& msg) = 0;
};

// Virtual-key codes the programs test for.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;

// The virtual-key code of a Qt key (0 when it has none).
int VirtualKeyFromQt(int qt_key);

}  // namespace qr::dui
