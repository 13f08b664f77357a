/*
 * Draws a radio button from its skin when it has one. Checked or pressed maps to frame 2, which
 * wins over hover; hovered maps to frame 1; otherwise frame 0. The skin also gives the preferred
 * size. Without a skin, the stock painting and size hint are used.
 */
#include "common/controls/radio_box2.h"

#include <QPainter>

namespace qr::controls {

int SRadioBox2::SkinFrame() const {
  if (IsChecked() || IsPushed()) return 2;
  return IsHovered() ? 1 : 0;
}

void SRadioBox2::DrawBackground(QPainter& painter) {
  if (dui::SkinPtr skin = GetSkin()) {
    skin->Draw(painter, rect(), SkinFrame());
    return;
  }
  dui::SRadioBox::DrawBackground(painter);
}

QSize SRadioBox2::sizeHint() const {
  if (dui::SkinPtr skin = GetSkin()) return skin->GetSkinSize();
  return dui::SRadioBox::sizeHint();
}

}  // namespace qr::controls
