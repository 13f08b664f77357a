// SSkinVScrollbar2 ("vscrollbar2"): a vertical scrollbar skin whose image is cut into four
// equal columns, one per part, whatever the part's state: line-up arrow, line-down arrow,
// thumb, rail (page up and page down). The corner and the gripper have no image.
#pragma once

#include "common/dui/skin_scrollbar.h"

namespace qr::controls {

class SSkinVScrollbar2 : public dui::SSkinScrollbar {
 public:
  QRect GetPartRect(dui::SbPart part, int state, bool vertical) const override;
  int IdealWidth() const override;
};

}  // namespace qr::controls
