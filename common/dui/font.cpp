/*
 * Maps requested face names to installed families and applies font descriptions to a base font.
 * ResolveFontFace tries the face as given, then a fixed substitute table for desktop faces, then
 * DefaultFontFace, which takes the first installed family from a CJK fallback list.
 * ApplyFontAttributes resolves its "face" key the same way.
 */
#include "common/dui/font.h"

#include <QFontDatabase>

#include "common/dui/attr.h"

namespace qr::dui {
namespace {

// A requested face and the family drawn in its place.
struct Substitution {
  const char16_t* face;
  const char16_t* installed;
};

// Sans faces are preferred even for the serif Windows faces: at the 12-pixel sizes the
// layouts use, the serif CJK outlines are too thin to read.
constexpr Substitution kSubstitutions[] = {
    {u"微软雅黑", u"Noto Sans CJK SC"},  {u"Microsoft YaHei", u"Noto Sans CJK SC"},
    {u"宋体", u"Noto Sans CJK SC"},      {u"SimSun", u"Noto Sans CJK SC"},
    {u"新宋体", u"Noto Sans CJK SC"},    {u"NSimSun", u"Noto Sans CJK SC"},
    {u"黑体", u"Noto Sans CJK SC"},      {u"SimHei", u"Noto Sans CJK SC"},
    {u"楷体", u"Noto Serif CJK SC"},     {u"KaiTi", u"Noto Serif CJK SC"},
    {u"仿宋", u"Noto Serif CJK SC"},     {u"FangSong", u"Noto Serif CJK SC"},
    {u"等线", u"Noto Sans CJK SC"},      {u"Tahoma", u"DejaVu Sans"},
    {u"Arial", u"DejaVu Sans"},          {u"Verdana", u"DejaVu Sans"},
};

constexpr const char16_t* kCjkFallbacks[] = {u"Noto Sans CJK SC", u"Noto Serif CJK SC",
                                             u"WenQuanYi Micro Hei", u"AR PL UMing CN"};

}  // namespace

QString DefaultFontFace() {
  for (const char16_t* face : kCjkFallbacks) {
    const QString name = QString::fromUtf16(face);
    if (QFontDatabase::hasFamily(name)) return name;
  }
  // None of the fallbacks is installed: the application's default family is used.
  return QFont().family();
}

QString ResolveFontFace(const QString& face) {
  if (face.isEmpty()) return DefaultFontFace();
  if (QFontDatabase::hasFamily(face)) return face;
  for (const Substitution& s : kSubstitutions) {
    // The lookup ignores case, so "simsun" matches; the first match decides, and if its substitute
    // is not installed the search stops and the default face is used.
    if (face.compare(QString::fromUtf16(s.face), Qt::CaseInsensitive) == 0) {
      const QString installed = QString::fromUtf16(s.installed);
      if (QFontDatabase::hasFamily(installed)) return installed;
      break;
    }
  }
  return DefaultFontFace();
}

QFont ApplyFontAttributes(const QFont& base, QStringView attributes) {
  QFont font = base;
  // For "face:SimSun,size:12,bold:1" the family becomes the resolved SimSun face, the pixel size
  // 12 and the weight bold; keys and values are trimmed and keys lower-cased, so " Size : 12"
  // works too.
  for (const QString& item : SplitList(attributes)) {
    const qsizetype colon = item.indexOf(u':');
    // Items with no colon or with an empty key (such as ":12") are skipped; unknown keys fall
    // through the chain below and are ignored.
    if (colon <= 0) continue;
    const QString key = item.left(colon).trimmed().toLower();
    const QString value = item.mid(colon + 1).trimmed();
    if (key == u"face") {
      font.setFamily(ResolveFontFace(value));
    } else if (key == u"size") {
      const int px = ParseInt(value);
      // A size of zero or less keeps the base size.
      if (px > 0) font.setPixelSize(px);
    } else if (key == u"bold") {
      font.setBold(ParseBool(value));
    } else if (key == u"italic") {
      font.setItalic(ParseBool(value));
    } else if (key == u"underline") {
      font.setUnderline(ParseBool(value));
    } else if (key == u"strike") {
      font.setStrikeOut(ParseBool(value));
    }
  }
  return font;
}

}  // namespace qr::dui
