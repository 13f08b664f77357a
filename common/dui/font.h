// Font faces and font descriptions ("face:宋体,size:12,bold:1").
#pragma once

#include <QFont>
#include <QString>

namespace qr::dui {

// The installed family to draw a requested face with. Faces of the Windows desktop that
// Linux lacks ("微软雅黑", "宋体", "SimSun", ...) map to an installed CJK face; an unknown
// face that is not installed falls back to the default CJK face, so Chinese text always
// has glyphs. Needs a QGuiApplication.
QString ResolveFontFace(const QString& face);

// The face every control uses when the UI definition names none.
QString DefaultFontFace();

// Applies a description of comma-separated "key:value" pairs (face, size in pixels,
// bold, italic, underline, strike) on top of `base`; keys not present keep the base's
// value, so "size:20" only changes the size.
QFont ApplyFontAttributes(const QFont& base, QStringView attributes);

}  // namespace qr::dui
