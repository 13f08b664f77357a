/*
 * Parses the "pos" and "size" attributes into a LayoutPos and resolves it to a rectangle. ParsePos
 * reads each coordinate's prefix and integer and commits only when every part parses. ComputeRect
 * resolves x1,y1 against the parent and the previous sibling, then x2,y2 or the size relative to
 * those.
 */
#include "common/dui/layout_pos.h"

#include <QStringList>

#include "common/dui/attr.h"

namespace qr::dui {
namespace {

// The whole trimmed text must be an integer: "12px" and "" fail.
std::optional<int> StrictInt(QStringView text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<PosCoord> ParseCoord(QStringView text, bool second_corner) {
  const QStringView t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  PosCoord coord;
  QStringView number = t;
  switch (t[0].unicode()) {
    case u'|': coord.ref = PosCoord::Ref::kCenter; number = t.mid(1); break;
    case u'%': coord.ref = PosCoord::Ref::kPercent; number = t.mid(1); break;
    case u'[': coord.ref = PosCoord::Ref::kPrevious; number = t.mid(1); break;
    case u'@':
      if (!second_corner) return std::nullopt;
      coord.ref = PosCoord::Ref::kSize;
      number = t.mid(1);
      break;
    // '-' is read as a prefix, so "-0" means the far edge while "0" means the near edge. The
    // number after it must not be negative: "--3" is rejected.
    case u'-': coord.ref = PosCoord::Ref::kEnd; number = t.mid(1); break;
    default: break;
  }
  // For the other prefixes the number may be negative: "|-20" is 20 pixels before the centre, and
  // "[-2" overlaps the previous sibling.
  const auto value = StrictInt(number);
  if (!value) return std::nullopt;
  if (coord.ref == PosCoord::Ref::kEnd && *value < 0) return std::nullopt;
  coord.value = *value;
  return coord;
}

// Resolves one coordinate on one axis: [start, end) of the parent, far edge of the
// previous sibling, and the already resolved first corner for "@".
int Resolve(const PosCoord& c, int start, int end, int previous_end, int first) {
  switch (c.ref) {
    case PosCoord::Ref::kStart: return start + c.value;
    case PosCoord::Ref::kEnd: return end - c.value;
    // Integer division: with start 10 and end 21 the centre is 15.
    case PosCoord::Ref::kCenter: return (start + end) / 2 + c.value;
    // Multiplies before dividing: with a parent spanning 0 to 300, "%50" gives 150.
    case PosCoord::Ref::kPercent: return start + (end - start) * c.value / 100;
    case PosCoord::Ref::kPrevious: return previous_end + c.value;
    case PosCoord::Ref::kSize: return first + c.value;
  }
  return start;
}

}  // namespace

bool ParsePos(QStringView text, LayoutPos& pos) {
  const QStringList parts = SplitList(text);
  // A list of 1 or 3 parts, such as "1,2,3", is rejected.
  if (parts.size() != 2 && parts.size() != 4) return false;
  // Works on a copy so that a failure part-way leaves `pos` untouched; the copy also carries over
  // width and height.
  LayoutPos parsed = pos;
  parsed.count = static_cast<int>(parts.size());
  for (int i = 0; i < parsed.count; ++i) {
    const auto coord = ParseCoord(parts[i], i >= 2);
    if (!coord) return false;
    parsed.coords[i] = *coord;
  }
  pos = parsed;
  return true;
}

bool ParseLayoutSize(QStringView text, LayoutPos& pos) {
  const QStringList parts = SplitList(text);
  if (parts.size() != 2) return false;
  const auto w = StrictInt(parts[0]);
  const auto h = StrictInt(parts[1]);
  if (!w || !h) return false;
  pos.width = *w;
  pos.height = *h;
  return true;
}

QRect ComputeRect(const LayoutPos& pos, const QRect& parent, const QRect& previous,
                  const QSize& preferred) {
  // With neither pos nor size, the child takes the whole parent rectangle.
  if (!pos.IsSet()) return parent;
  const int px = parent.left(), py = parent.top();
  const int pr = px + parent.width(), pb = py + parent.height();
  // With no previous sibling, "[n" is measured from the parent's left or top edge.
  const int prev_right = previous.isNull() ? px : previous.left() + previous.width();
  const int prev_bottom = previous.isNull() ? py : previous.top() + previous.height();

  int left = px, top = py;
  if (pos.count >= 2) {
    left = Resolve(pos.coords[0], px, pr, prev_right, 0);
    top = Resolve(pos.coords[1], py, pb, prev_bottom, 0);
  }
  int right, bottom;
  if (pos.count == 4) {
    // An "@" on x2 or y2 adds to the resolved left or top: "10,10,@50,@20" in a parent at 0,0
    // gives a 50x20 rectangle at 10,10.
    right = Resolve(pos.coords[2], px, pr, prev_right, left);
    bottom = Resolve(pos.coords[3], py, pb, prev_bottom, top);
  } else {
    const int w = pos.width ? *pos.width : preferred.width();
    const int h = pos.height ? *pos.height : preferred.height();
    // Any negative size stretches to the far edge: with left 30 and the parent's right edge at
    // 200, a width of -1 gives 170.
    right = w < 0 ? pr : left + w;
    bottom = h < 0 ? pb : top + h;
  }
  // Clamping to zero turns inverted corners into an empty rectangle.
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

}  // namespace qr::dui
