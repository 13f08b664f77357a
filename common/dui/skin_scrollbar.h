// Scrollbar skin: one image holding the parts of a scrollbar in its states.
// Layout of the image: `states` columns (normal, hover, pushed, disabled[, inactive]) and
// four rows: thumb, rail, line-up arrow, line-down arrow. Horizontal bars use the same
// cells. The corner and the gripper have no image.
#pragma once

#include "common/dui/skin_imglist.h"

namespace qr::dui {

enum class SbPart { kLineUp, kLineDown, kRail, kThumb, kCorner, kGripper };
enum SbState { kSbNormal = 0, kSbHover = 1, kSbPushed = 2, kSbDisabled = 3, kSbInactive = 4 };

class SSkinScrollbar : public SSkinImgList {
 public:
  SSkinScrollbar();

  // Where in the image a part is taken from; empty means the part is not drawn.
  virtual QRect GetPartRect(SbPart part, int state, bool vertical) const;
  // The width a vertical bar (height of a horizontal one) wants.
  virtual int IdealWidth() const;

  void DrawPart(QPainter& painter, const QRect& rect, SbPart part, int state, bool vertical,
                int alpha = 255) const;
  // Draws the thumb of a vertical bar.
  void Draw(QPainter& painter, const QRect& rect, int state, int alpha = 255) const override;

  // The image has a column for the inactive state.
  bool HasInactive() const { return GetStates() > kSbInactive; }

 protected:
  // Cell (column, row) of a grid of `columns` x `rows` over the image.
  QRect GridCell(int column, int row, int columns, int rows) const;
};

}  // namespace qr::dui
