// Message boxes built from the layout template "LAYOUT:XML_MSGBOXWND" (the toolkit has a
// built-in one; a program's own package replaces it). The template names:
//   "msgtitle"  the caption text       "msgtext"  the message (word-wrapped)
//   "msgbtn_1"  a panel with "button1" for one button
//   "msgbtn_2"  a panel with "button1" and "button2" for two buttons
// A control with id 2 (IDCANCEL), such as a close button, cancels.
#pragma once

#include <QString>

namespace qr::dui {

class SHostWnd;

inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNO = 0x4;

// Modal over `owner`; returns IDOK, IDCANCEL, IDYES or IDNO (IDCANCEL when the template
// cannot be loaded).
int SMessageBox(SHostWnd* owner, const QString& text, const QString& caption,
                unsigned type = MB_OK);

}  // namespace qr::dui
