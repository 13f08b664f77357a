// The toolkit as the assistant uses it: the program's control and skin classes, the
// resource package compiled into the executable (":/assistant") with its UI definition
// "uidef:xml_init", and the message-box template "LAYOUT:XML_MSGBOXWND" of that package.
#pragma once

#include <QString>

namespace qr::dui {
class SApplication;
}

namespace qr::qrba {

// The host-window class of every window of the assistant.
inline constexpr char kAssistantHostClass[] = "RERozivud";

// The eight registrations, in this order: colorbtn, group2, chatedit, edit2, tabctrl1,
// vscrollbar, colorskin, imglist2.
void RegisterAssistantClasses(dui::SApplication& app);

// Adds the package at `root` and loads its UI definition. False when either is missing.
// The package's own message-box layout is searched before the toolkit's built-in one,
// so every message box of the program uses it.
bool AddAssistantResources(dui::SApplication& app, const QString& root = QStringLiteral(":/assistant"));

}  // namespace qr::qrba
