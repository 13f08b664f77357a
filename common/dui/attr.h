// Parsers for attribute values of layouts, UI definitions and run-time SetAttribute calls.
#pragma once

#include <QColor>
#include <QMargins>
#include <QSize>
#include <QString>
#include <optional>

namespace qr::dui {

// Integer as the toolkit reads it: "0x" hexadecimal, otherwise an optional sign and the
// leading decimal digits; 0 when there are none (like atoi).
int ParseInt(QStringView text);

// "0" and "" are false, everything else true.
bool ParseBool(QStringView text);

// "#rgb", "#rrggbb", "#rrggbbaa", "rgb(r,g,b)", "rgba(r,g,b,a)". Anything else (empty text
// included) is rejected so the caller keeps its previous colour.
std::optional<QColor> ParseColor(QStringView text);

// "l,t,r,b", or one value for all four sides, or "h,v".
QMargins ParseMargins(QStringView text);

// "w,h".
std::optional<QSize> ParseSize(QStringView text);

// Splits on commas and trims each part.
QStringList SplitList(QStringView text);

}  // namespace qr::dui
