// SSkinVScrollbar ("vscrollbar"): a scrollbar skin for vertical bars only. The image is
// a grid of `states` columns and 2 rows: row 0 holds the thumb in each state, row 1
// column 0 the rail. Arrows, corner and gripper have no image, and a horizontal bar
// draws nothing.
#pragma once

#include "common/dui/skin_scrollbar.h"

namespace qr::controls {

class SSkinVScrollbar : public dui::SSkinScrollbar {
 public:
  QRect GetPartRect(dui::SbPart part, int state, bool vertical) const override;
  int IdealWidth() const override;
};

}  // namespace qr::controls
