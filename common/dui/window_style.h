// Styles of top-level windows, changed while the window is shown and without creating
// it again: tool window (no taskbar entry), topmost, constant opacity and click-through
// (the whole window lets mouse input fall through to what lies below).
#pragma once

class QWidget;

namespace qr::dui {

// Show commands (the Windows values, shared with code that stores them).
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

void ApplyShowCommand(QWidget* window, int command);

void SetToolWindowStyle(QWidget* window, bool tool);
bool HasToolWindowStyle(const QWidget* window);
void SetTopmostStyle(QWidget* window, bool topmost);
bool HasTopmostStyle(const QWidget* window);
// 0-255; 255 is fully opaque.
void SetWindowAlpha(QWidget* window, int alpha);
int GetWindowAlpha(const QWidget* window);
// On X11 an empty input shape: the window server itself sends clicks to the window below.
void SetClickThrough(QWidget* window, bool through);
bool IsClickThrough(const QWidget* window);

}  // namespace qr::dui
