// Placement of a child inside its parent: the "pos" and "size" attributes.
//
// pos="x1,y1" or "x1,y1,x2,y2". Each coordinate is one of
//   n    n pixels from the parent's left (x) or top (y) edge
//   -n   n pixels from the parent's right or bottom edge ("-0" is the edge itself)
//   |n   n pixels from the parent's centre (n may be negative)
//   %n   n percent of the parent's width or height
//   [n   n pixels after the previous sibling's right or bottom edge
//   @n   (x2, y2 only) n pixels wide or high, counted from x1 or y1
// size="w,h": used with a two-coordinate pos (or alone, from the parent's top-left);
// -1 stretches to the parent's right or bottom edge. Without size the control's
// preferred size is used. A child with neither pos nor size fills its parent.
#pragma once

#include <QRect>
#include <QSize>
#include <QStringView>
#include <array>
#include <optional>

namespace qr::dui {

struct PosCoord {
  enum class Ref { kStart, kEnd, kCenter, kPercent, kPrevious, kSize };
  Ref ref = Ref::kStart;
  int value = 0;
};

struct LayoutPos {
  int count = 0;  // coordinates given: 0, 2 or 4
  std::array<PosCoord, 4> coords{};
  std::optional<int> width;
  std::optional<int> height;

  bool IsSet() const { return count > 0 || width || height; }
};

// Replaces the coordinates; false (and `pos` unchanged) for a malformed value.
bool ParsePos(QStringView text, LayoutPos& pos);
// Replaces the size; false for a malformed value.
bool ParseLayoutSize(QStringView text, LayoutPos& pos);

// The child's rectangle in the parent's coordinates. `previous` is the previous
// visible sibling's rectangle (empty when there is none).
QRect ComputeRect(const LayoutPos& pos, const QRect& parent, const QRect& previous,
                  const QSize& preferred);

}  // namespace qr::dui
