/*
 * Cuts the image into four equal single-row columns for line-up, line-down, thumb and rail,
 * ignoring state and orientation. Other parts get an empty rect.
 */
#include "common/controls/skin_vscrollbar2.h"

namespace qr::controls {
namespace {

constexpr int kColumns = 4;

}  // namespace

QRect SSkinVScrollbar2::GetPartRect(dui::SbPart part, int /*state*/, bool /*vertical*/) const {
  if (GetImage().isNull()) return {};
  switch (part) {
    case dui::SbPart::kLineUp:
      return GridCell(0, 0, kColumns, 1);
    case dui::SbPart::kLineDown:
      return GridCell(1, 0, kColumns, 1);
    case dui::SbPart::kThumb:
      return GridCell(2, 0, kColumns, 1);
    case dui::SbPart::kRail:
      return GridCell(3, 0, kColumns, 1);
    default:
      return {};
  }
}

// Example: a 48-pixel-wide image gives a 12-pixel bar.
int SSkinVScrollbar2::IdealWidth() const { return GetImage().isNull() ? 0 : GetImage().width() / kColumns; }

}  // namespace qr::controls
