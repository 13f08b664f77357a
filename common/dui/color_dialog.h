// The colour dialog: an initial colour and the 16 custom colours the caller keeps for
// the whole run (read before the dialog opens, written back when it closes).
#pragma once

#include <QColor>
#include <array>
#include <optional>

namespace qr::dui {

class SHostWnd;

using CustomColors = std::array<QRgb, 16>;

// The chosen colour (opaque), or nullopt when the user cancels. The owner is disabled
// while the dialog is open.
std::optional<QColor> ChooseColor(SHostWnd* owner, const QColor& initial, CustomColors& custom);

}  // namespace qr::dui
