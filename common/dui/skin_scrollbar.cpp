/*
 * Maps scrollbar parts and states to cells of a grid over the skin image, with one column per
 * state and four rows, and draws a part by stretching its cell. The column count is the state
 * count, which the constructor sets to 4 and the "states" attribute can change.
 */
#include "common/dui/skin_scrollbar.h"

namespace qr::dui {

SSkinScrollbar::SSkinScrollbar() { SetStates(4); }

QRect SSkinScrollbar::GridCell(int column, int row, int columns, int rows) const {
  const QPixmap& image = GetImage();
  // Integer division drops leftover pixels: a 65-wide image in 4 columns gives 16-pixel cells.
  if (image.isNull() || columns <= 0 || rows <= 0) return {};
  const int w = image.width() / columns;
  const int h = image.height() / rows;
  return QRect(column * w, row * h, w, h);
}

QRect SSkinScrollbar::GetPartRect(SbPart part, int state, bool /*vertical*/) const {
  const int columns = GetStates();
  int column = state;
  // Inactive falls back to normal when the image has no fifth column; any other state outside the
  // columns uses column 0.
  if (column == kSbInactive && !HasInactive()) column = kSbNormal;
  if (column < 0 || column >= columns) column = 0;
  switch (part) {
    case SbPart::kThumb:
      return GridCell(column, 0, columns, 4);
    case SbPart::kRail:
      // The rail always comes from the first column, whatever the state.
      return GridCell(0, 1, columns, 4);
    case SbPart::kLineUp:
      return GridCell(column, 2, columns, 4);
    case SbPart::kLineDown:
      return GridCell(column, 3, columns, 4);
    default:
      return {};
  }
}

int SSkinScrollbar::IdealWidth() const {
  const QPixmap& image = GetImage();
  // One column wide: a 64-wide image with 4 states wants 16.
  return image.isNull() ? 0 : image.width() / std::max(1, GetStates());
}

void SSkinScrollbar::DrawPart(QPainter& painter, const QRect& rect, SbPart part, int state,
                              bool vertical, int alpha) const {
  const QRect source = GetPartRect(part, state, vertical);
  if (source.isEmpty() || rect.isEmpty()) return;
  OpacityScope opacity(painter, alpha);
  painter.drawPixmap(rect, GetImage(), source);
}

void SSkinScrollbar::Draw(QPainter& painter, const QRect& rect, int state, int alpha) const {
  DrawPart(painter, rect, SbPart::kThumb, state, true, alpha);
}

}  // namespace qr::dui
