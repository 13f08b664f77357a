/*
 * Tab control: each <page> child element becomes a hidden STabPage, and once loading ends the page
 * at the clamped curSel index is shown. A row of items, one per page, is drawn across the top at
 * tab_height_, and every page is sized to the area below it. A left press on an item selects its
 * page, which hides the old page, shows the new one and fires kSelChanged. hot_ and pushed_ track
 * the pointer and the press only for drawing.
 */
#include "common/dui/tab_ctrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <pugixml.hpp>

#include "common/dui/app.h"
#include "common/dui/attr.h"

namespace qr::dui {
namespace {

// Reads the value with ParseSize and takes its width as x and its height as y; a value ParseSize
// rejects gives nullopt.
std::optional<QPoint> ParsePoint(const QString& value) {
  const auto size = ParseSize(value);
  if (!size) return std::nullopt;
  return QPoint(size->width(), size->height());
}

}  // namespace

STabPage::STabPage(QWidget* parent) : SWindow(parent) {}

bool STabPage::SetAttribute(const QString& name, const QString& value) {
  if (name == u"title") {
    SetTitle(value);
  } else if (name == u"iconIndex") {
    icon_index_ = ParseInt(value);
  } else {
    return SWindow::SetAttribute(name, value);
  }
  return true;
}

void STabPage::SetTitle(const QString& title) {
  title_ = title;
  if (parentWidget()) parentWidget()->update();
}

STabCtrl::STabCtrl(QWidget* parent) : SWindow(parent) {
  setMouseTracking(true);
  // Item text is centred horizontally unless the layout sets "align" again.
  SetAttribute(QStringLiteral("align"), QStringLiteral("center"));
}

bool STabCtrl::SetAttribute(const QString& name, const QString& value) {
  SApplication* app = SApplication::Instance();
  if (name == u"curSel") {
    // Kept for OnInitFinished, because attributes are read before the pages exist at load time; at
    // run time, with pages present, it selects at once.
    initial_sel_ = ParseInt(value);
    if (!pages_.empty()) SetCurSel(initial_sel_);
  } else if (name == u"tabWidth") {
    // Negative sizes become 0; a tab width of 0 makes the items share the row evenly.
    tab_width_ = std::max(0, ParseInt(value));
  } else if (name == u"tabHeight") {
    tab_height_ = std::max(0, ParseInt(value));
  } else if (name == u"tabInterSize") {
    inter_size_ = std::max(0, ParseInt(value));
  } else if (name == u"tabSkin") {
    tab_skin_ = app ? app->GetSkin(value) : nullptr;
  } else if (name == u"iconSkin") {
    icon_skin_ = app ? app->GetSkin(value) : nullptr;
  } else if (name == u"iconOffset") {
    const auto p = ParsePoint(value);
    // A malformed offset is rejected and the old one kept, with no relayout.
    if (!p) return false;
    icon_offset_ = *p;
  } else if (name == u"textOffset") {
    const auto p = ParsePoint(value);
    if (!p) return false;
    text_offset_ = *p;
  } else {
    return SWindow::SetAttribute(name, value);
  }
  // Any accepted tab attribute may change item geometry or the page area, so pages are placed
  // again.
  LayoutChildren();
  update();
  return true;
}

void STabCtrl::CreateChildren(const pugi::xml_node& node) {
  // Only <page> elements are read; other child elements of the tab control create no windows.
  for (pugi::xml_node child : node.children("page")) {
    auto* page = new STabPage(this);
    page->InitFromXml(child);
    // Every page starts hidden; OnInitFinished or SetCurSel shows one.
    page->hide();
    pages_.push_back(page);
  }
}

void STabCtrl::OnInitFinished() {
  if (!pages_.empty()) {
    // An out-of-range curSel is clamped: with 3 pages, curSel=5 selects page 2 and -1 selects page
    // 0. cur_sel_ is set directly, so no kSelChanged fires at load.
    cur_sel_ = std::clamp(initial_sel_, 0, GetItemCount() - 1);
    pages_[cur_sel_]->show();
  }
}

STabPage* STabCtrl::GetPage(int index) const {
  return index >= 0 && index < GetItemCount() ? pages_[index] : nullptr;
}

bool STabCtrl::SetCurSel(int index) {
  if (index < 0 || index >= GetItemCount()) return false;
  // Reselecting the current page succeeds without firing an event.
  if (index == cur_sel_) return true;
  const int old = cur_sel_;
  // GetPage gives nullptr for cur_sel_ -1, so the first run-time selection has nothing to hide.
  if (STabPage* page = GetPage(old)) page->hide();
  cur_sel_ = index;
  pages_[index]->show();
  LayoutChildren();
  update();
  SEvent event{EventType::kSelChanged};
  event.old_sel = old;
  event.new_sel = index;
  FireEvent(event);
  return true;
}

QRect STabCtrl::GetItemRect(int index) const {
  if (index < 0 || index >= GetItemCount()) return {};
  const int count = GetItemCount();
  // Example: width 300, three pages, tabInterSize 6 and no tabWidth give w = (300 - 12) / 3 = 96,
  // and item 2 starts at x = 2 * (96 + 6) = 204.
  const int w = tab_width_ > 0 ? tab_width_ : (width() - inter_size_ * (count - 1)) / count;
  return QRect(index * (w + inter_size_), 0, w, tab_height_);
}

QRect STabCtrl::PageArea() const {
  // The area below the item row; its height stays at 0 when the control is shorter than the row.
  return QRect(0, tab_height_, width(), std::max(0, height() - tab_height_));
}

void STabCtrl::LayoutChildren() {
  for (STabPage* page : pages_) page->setGeometry(PageArea());
}

int STabCtrl::DrawStateOf(int item_state) {
  // Pushed or selected outranks hot, so a selected item under the pointer still draws as state 2.
  if (item_state & (kItemPushed | kItemSelected)) return 2;
  if (item_state & kItemHot) return 1;
  return 0;
}

void STabCtrl::OnPaint(QPainter& painter) {
  for (int i = 0; i < GetItemCount(); ++i) {
    int state = 0;
    if (i == hot_) state |= kItemHot;
    if (i == pushed_) state |= kItemPushed;
    if (i == cur_sel_) state |= kItemSelected;
    // save/restore keeps pen, font and hints set by one DrawItem, including a subclass's, from
    // reaching the next item.
    painter.save();
    DrawItem(painter, GetItemRect(i), i, state);
    painter.restore();
  }
}

void STabCtrl::DrawItem(QPainter& painter, const QRect& rect, int index, int state) {
  // An empty rect, such as with tabHeight 0, draws nothing.
  if (rect.isEmpty()) return;
  const int draw_state = DrawStateOf(state);
  if (tab_skin_) {
    tab_skin_->Draw(painter, rect, draw_state);
  } else if (draw_state != 0) {  // a plain look: a tint under the pointer, a bar under the page
    // Without a tab skin, pushed or selected items get a darker tint than hot ones, and the
    // selected item also gets a two-pixel bar along its bottom edge.
    painter.fillRect(rect, QColor(draw_state == 2 ? 0x18000000 : 0x0c000000));
    if (state & kItemSelected)
      painter.fillRect(QRect(rect.left(), rect.bottom() - 1, rect.width(), 2), QColor(0xffd0463b));
  }
  if (icon_skin_) {
    const STabPage* page = GetPage(index);
    // A page's own iconIndex picks the icon frame; a page without one uses its tab position.
    const int icon = page && page->GetIconIndex() >= 0 ? page->GetIconIndex() : index;
    icon_skin_->Draw(painter, QRect(rect.topLeft() + icon_offset_, icon_skin_->GetSkinSize()), icon);
  }
  DrawItemText(painter, rect, index, draw_state);
}

void STabCtrl::DrawItemText(QPainter& painter, const QRect& rect, int index, int draw_state) {
  const STabPage* page = GetPage(index);
  if (!page || page->GetTitle().isEmpty()) return;
  painter.setFont(font());
  painter.setPen(GetTextColor(draw_state));
  // With textOffset set, the title is aligned left and top from that offset inside the item;
  // otherwise it is centred.
  if (text_offset_) {
    painter.drawText(rect.adjusted(text_offset_->x(), text_offset_->y(), 0, 0),
                     Qt::AlignLeft | Qt::AlignTop, page->GetTitle());
  } else {
    painter.drawText(rect, Qt::AlignCenter, page->GetTitle());
  }
}

// Returns -1 for a point on no item, including the gaps between items and the area below the row.
int STabCtrl::ItemAt(const QPoint& p) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (GetItemRect(i).contains(p)) return i;
  return -1;
}

void STabCtrl::mousePressEvent(QMouseEvent* event) {
  // Only left presses on an item are taken; other presses are ignored so they propagate to the
  // parent.
  const int item = event->button() == Qt::LeftButton ? ItemAt(event->position().toPoint()) : -1;
  if (item < 0) {
    event->ignore();
    return;
  }
  pushed_ = item;
  // The page changes on press, not on release; pushed_ only affects drawing until the button is
  // released.
  SetCurSel(item);
  update();
}

void STabCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (pushed_ < 0) {
    event->ignore();
    return;
  }
  pushed_ = -1;
  update();
}

void STabCtrl::mouseMoveEvent(QMouseEvent* event) {
  const int item = ItemAt(event->position().toPoint());
  if (item != hot_) {
    hot_ = item;
    update();
  }
  // Marked ignored so the move also propagates to the parent widget.
  event->ignore();
}

void STabCtrl::leaveEvent(QEvent* event) {
  // Leaving clears the hot item; the base class then clears its own hover flag.
  hot_ = -1;
  update();
  SWindow::leaveEvent(event);
}

}  // namespace qr::dui
