/*
 * Draws a tab bar whose first two items carry an icon at a fixed offset, and whose item 1 can
 * carry a dot skin that is switched and given a state through attributes. DotRect and DrawItem
 * place the dot the same way, from item 1's top-left.
 */
#include "common/controls/tab_ctrl1.h"

#include <QPainter>

#include "common/dui/app.h"
#include "common/dui/attr.h"

namespace qr::controls {
namespace {

const QPoint kIconPlace[] = {QPoint(45, 12), QPoint(20, 12)};
const QPoint kDotPlace(130, 10);

}  // namespace

STabCtrl1::STabCtrl1(QWidget* parent) : dui::STabCtrl(parent) {}

bool STabCtrl1::SetAttribute(const QString& name, const QString& value) {
  // Only the three dot attributes repaint here; any other name goes to the base class, which
  // decides its own repaint. Without an application object the dot skin becomes null and no dot is
  // drawn.
  if (name == u"SSiconSkin") {
    dui::SApplication* app = dui::SApplication::Instance();
    dot_skin_ = app ? app->GetSkin(value) : nullptr;
  } else if (name == u"SSIsDraw") {
    dot_on_ = dui::ParseInt(value);
  } else if (name == u"SSIconIdex") {
    dot_state_ = dui::ParseInt(value);
  } else {
    return dui::STabCtrl::SetAttribute(name, value);
  }
  update();
  return true;
}

QRect STabCtrl1::DotRect() const {
  if (!dot_skin_) return {};
  return QRect(GetItemRect(1).topLeft() + dot_offset_ + kDotPlace, dot_skin_->GetSkinSize());
}

void STabCtrl1::DrawItem(QPainter& painter, const QRect& rect, int index, int state) {
  if (rect.isEmpty()) return;
  const int draw_state = DrawStateOf(state);
  if (GetTabSkin()) GetTabSkin()->Draw(painter, rect, draw_state);
  const dui::SkinPtr& icon = GetIconSkin();
  if (icon && (index == 0 || index == 1)) {
    const dui::STabPage* page = GetPage(index);
    // The page's own icon index is used when it is 0 or more; otherwise the item index serves, so
    // item 0 draws state 0 and item 1 draws state 1.
    const int icon_state = page && page->GetIconIndex() >= 0 ? page->GetIconIndex() : index;
    icon->Draw(painter,
               QRect(rect.topLeft() + GetIconOffset() + kIconPlace[index], icon->GetSkinSize()),
               icon_state);
  }
  if (index == 1 && dot_skin_ && GetCurSel() != 1 && dot_on_ != 0)
    dot_skin_->Draw(painter, QRect(rect.topLeft() + dot_offset_ + kDotPlace, dot_skin_->GetSkinSize()),
                    dot_state_);
  DrawItemText(painter, rect, index, draw_state);
}

}  // namespace qr::controls
