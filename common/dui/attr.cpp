/*
 * Turns attribute text into ints, bools, colours, margins and sizes. The compound parsers split on
 * commas with SplitList and read each part with ParseInt or a strict hex check.
 */
#include "common/dui/attr.h"

#include <QStringList>
#include <algorithm>

namespace qr::dui {

int ParseInt(QStringView text) {
  QStringView t = text.trimmed();
  // After "0x" the digits are read as unsigned, so "0xFFFFFFFF" becomes -1; "0x" alone, or with a
  // bad digit, gives 0.
  if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
    bool ok = false;
    const uint value = t.mid(2).toUInt(&ok, 16);
    return ok ? static_cast<int>(value) : 0;
  }
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
    negative = t[i] == u'-';
    ++i;
  }
  qint64 value = 0;
  for (; i < t.size() && t[i].isDigit(); ++i) {
    value = value * 10 + t[i].digitValue();
    // Capping at 2^31 keeps "-2147483648" exact, while "99999999999" ends clamped to INT_MAX
    // below. Digits stop at the first other character: "12px" gives 12 and "abc" gives 0.
    if (value > 0x7fffffffLL) value = 0x80000000LL;  // saturate, never overflow
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<qint64>(value, -0x80000000LL, 0x7fffffffLL));
}

bool ParseBool(QStringView text) {
  const QStringView t = text.trimmed();
  // Only an exact "0" after trimming is false; "00" and "false" count as true.
  return !t.isEmpty() && t != u"0";
}

namespace {

std::optional<int> HexDigits(QStringView digits) {
  bool ok = false;
  const uint v = digits.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  for (QChar c : digits)
    if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f')) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<QColor> ParseFunctional(QStringView t) {
  const bool with_alpha = t.startsWith(u"rgba(", Qt::CaseInsensitive);
  const qsizetype open = t.indexOf(u'(');
  if (open < 0 || !t.endsWith(u')')) return std::nullopt;
  const QStringList parts = SplitList(t.mid(open + 1, t.size() - open - 2));
  // "rgb(" needs three parts and "rgba(" needs four. Each part must be an integer from 0 to 255,
  // and alpha defaults to 255.
  if (parts.size() != (with_alpha ? 4 : 3)) return std::nullopt;
  int v[4] = {0, 0, 0, 255};
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    v[i] = parts[i].toInt(&ok);
    if (!ok || v[i] < 0 || v[i] > 255) return std::nullopt;
  }
  return QColor(v[0], v[1], v[2], v[3]);
}

}  // namespace

std::optional<QColor> ParseColor(QStringView text) {
  const QStringView t = text.trimmed();
  if (t.startsWith(u"rgb", Qt::CaseInsensitive)) return ParseFunctional(t);
  if (!t.startsWith(u'#')) return std::nullopt;
  const QStringView hex = t.mid(1);
  const auto value = HexDigits(hex);
  if (!value) return std::nullopt;
  const uint v = static_cast<uint>(*value);
  switch (hex.size()) {
    case 3:
      // Each nibble is doubled: "#f80" gives 255, 136, 0.
      return QColor(((v >> 8) & 0xf) * 17, ((v >> 4) & 0xf) * 17, (v & 0xf) * 17);
    case 6:
      return QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    case 8:
      return QColor((v >> 24) & 0xff, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    default:
      return std::nullopt;
  }
}

QMargins ParseMargins(QStringView text) {
  const QStringList parts = SplitList(text);
  QList<int> v;
  for (const QString& p : parts) v.append(ParseInt(p));
  // Two values mean horizontal then vertical. Three values or none give zero margins, and
  // non-numeric parts count as 0.
  switch (v.size()) {
    case 1:
      return QMargins(v[0], v[0], v[0], v[0]);
    case 2:
      return QMargins(v[0], v[1], v[0], v[1]);
    case 4:
      return QMargins(v[0], v[1], v[2], v[3]);
    default:
      return QMargins();
  }
}

std::optional<QSize> ParseSize(QStringView text) {
  const QStringList parts = SplitList(text);
  if (parts.size() != 2) return std::nullopt;
  return QSize(ParseInt(parts[0]), ParseInt(parts[1]));
}

QStringList SplitList(QStringView text) {
  QStringList out;
  for (QStringView part : text.split(u','))
    out.append(part.trimmed().toString());
  // Empty text yields an empty list rather than one empty part, while empty parts between commas
  // are kept.
  if (out.size() == 1 && out[0].isEmpty()) out.clear();
  return out;
}

}  // namespace qr::dui
