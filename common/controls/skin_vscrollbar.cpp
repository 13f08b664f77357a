/*
 * Cuts the image into a grid of state columns by 2 rows for vertical bars only. The rail is row 1,
 * column 0; the thumb is row 0 in the state's column. Other parts, horizontal bars and a missing
 * image give an empty rect. IdealWidth is one column's width.
 */
#include "common/controls/skin_vscrollbar.h"

#include "common/win/assertion.h"

namespace qr::controls {

QRect SSkinVScrollbar::GetPartRect(dui::SbPart part, int state, bool vertical) const {
  if (!QR_ASSERT_TEXT("SVscrollbar", !GetImage().isNull(), "GetImage()")) return {};
  if (!vertical) return {};
  const int columns = GetStates();
  switch (part) {
    case dui::SbPart::kRail:
      return GridCell(0, 1, columns, 2);
    case dui::SbPart::kThumb: {
      int column = state;
      // An inactive thumb uses the normal column when the image has none for inactive; any other
      // column outside the grid falls back to column 0.
      if (column == dui::kSbInactive && !HasInactive()) column = dui::kSbNormal;
      if (column < 0 || column >= columns) column = 0;
      return GridCell(column, 0, columns, 2);
    }
    default:
      return {};
  }
}

int SSkinVScrollbar::IdealWidth() const {
  return GetImage().isNull() ? 0 : GetImage().width() / std::max(1, GetStates());
}

}  // namespace qr::controls
