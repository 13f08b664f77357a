/*
 * A list that creates only enough item panels to cover the visible height. Each panel is built
 * from a copied template and is rebound through the adapter's GetView when the position it shows
 * changes. The adapter keeps QPointers to its attached views; NotifyDataSetChanged makes each one
 * recompute its scroll range and rebind all visible panels. Scroll bar changes rebind only the
 * panels whose position changed, while layout and data changes force a full rebind. Panels are
 * never destroyed by the view, only hidden and marked -1.
 */
#include "common/dui/list_view.h"

#include <QWheelEvent>
#include <pugixml.hpp>

#include "common/dui/app.h"
#include "common/dui/attr.h"
#include "common/dui/scroll_bar.h"
#include "common/dui/skin_scrollbar.h"

namespace qr::dui {
namespace {

// Rendering a translucent control makes Qt deliver the pending resizes of the whole
// window with each receiver's updates switched off for the moment; switching them on
// again does not reach children made meanwhile, so a panel built from such a resize
// would never paint. Unless someone really switched updates off above it, they go on.
void KeepUpdatesOn(QWidget* panel) {
  // An ancestor with WA_ForceUpdatesDisabled had updates switched off explicitly, so nothing is
  // touched.
  for (QWidget* w = panel->parentWidget(); w; w = w->parentWidget())
    if (w->testAttribute(Qt::WA_ForceUpdatesDisabled)) return;
  // Depth-first walk with an explicit stack; it skips subtrees switched off on purpose and stops
  // at child windows.
  std::vector<QWidget*> pending{panel};
  while (!pending.empty()) {
    QWidget* w = pending.back();
    pending.pop_back();
    if (w->testAttribute(Qt::WA_ForceUpdatesDisabled)) continue;
    w->setAttribute(Qt::WA_UpdatesDisabled, false);
    for (QObject* child : w->children())
      if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
        pending.push_back(widget);
  }
}

}  // namespace

SItemPanel::SItemPanel(QWidget* parent) : SWindow(parent) {}

SAdapterBase::~SAdapterBase() = default;

void SAdapterBase::NotifyDataSetChanged() {
  const auto views = views_;  // a view may detach while it rebinds
  for (const QPointer<SListView>& view : views)
    if (view) view->OnDataSetChanged();
}

SListView::SListView(QWidget* parent)
    : SWindow(parent), scroll_(new SScrollBar(Qt::Vertical, this)) {
  // Scrolling rebinds without forcing, so panels that keep their position keep their content.
  scroll_->SetOnChanged([this](int) { BindVisible(false); });
}

SListView::~SListView() {
  // Removes its entry while the QPointer still compares equal to this object.
  if (adapter_) std::erase_if(adapter_->views_, [this](const auto& v) { return v == this; });
}

bool SListView::SetAttribute(const QString& name, const QString& value) {
  if (name == u"sbSkin") {
    SApplication* app = SApplication::Instance();
    // An unknown name, or a skin that is not an SSkinScrollbar, is passed on as null.
    scroll_->SetSkin(std::dynamic_pointer_cast<SSkinScrollbar>(app ? app->GetSkin(value) : nullptr));
    LayoutChildren();
    return true;
  }
  return SWindow::SetAttribute(name, value);
}

void SListView::CreateChildren(const pugi::xml_node& node) {
  const pugi::xml_node tmpl = node.child("template");
  // Without a template no panels are made: BindVisible treats the count as 0.
  if (!tmpl) return;
  template_ = std::make_unique<pugi::xml_document>();
  template_->append_copy(tmpl);
  // The item height is at least 1, so the divisions by item_height_ can never divide by zero.
  item_height_ = std::max(1, tmpl.attribute("itemHeight").as_int(30));
}

void SListView::SetAdapter(std::shared_ptr<SAdapterBase> adapter) {
  if (adapter_) std::erase_if(adapter_->views_, [this](const auto& v) { return v == this; });
  adapter_ = std::move(adapter);
  // Attaching binds at once.
  if (adapter_) adapter_->views_.emplace_back(this);
  OnDataSetChanged();
}

QRect SListView::ViewArea() const {
  QRect area = ChildArea();
  // The scroll bar's width is always reserved, even when there is nothing to scroll.
  area.setRight(area.right() - scroll_->IdealWidth());
  return area;
}

void SListView::LayoutChildren() {
  const QRect area = ChildArea();
  const int bar = scroll_->IdealWidth();
  // right() is inclusive, hence the +1 to put the bar flush against the right edge.
  scroll_->setGeometry(area.right() - bar + 1, area.top(), bar, area.height());
  UpdateRange();
  BindVisible(true);
}

void SListView::UpdateRange() {
  const int count = adapter_ ? std::max(0, adapter_->GetCount()) : 0;
  const qint64 content = static_cast<qint64>(count) * item_height_;
  const int page = ViewArea().height();
  // Passes the content height minus the page, capped at 2^30: 10 items of 25 with a 100-pixel page
  // gives 150. The value is negative when everything fits.
  scroll_->SetRange(static_cast<int>(std::min<qint64>(content - page, 1 << 30)), page);
  scroll_->SetLineStep(item_height_);
}

void SListView::OnDataSetChanged() {
  UpdateRange();
  BindVisible(true);
}

void SListView::BindVisible(bool force) {
  const QRect area = ViewArea();
  const int count = adapter_ && template_ ? std::max(0, adapter_->GetCount()) : 0;
  const int offset = scroll_->GetValue();
  const int first = offset / item_height_;
  // The two extra slots cover partial rows at the top and bottom: a height of 100 with items of 25
  // gives 6 panels.
  const int slot_count = count == 0 ? 0 : area.height() / item_height_ + 2;
  // The panel list only grows; surplus panels are hidden below.
  while (static_cast<int>(panels_.size()) < slot_count) {
    auto* panel = new SItemPanel(this);
    panel->InitFromXml(template_->first_child());
    KeepUpdatesOn(panel);
    panels_.push_back(panel);
  }
  for (int k = 0; k < static_cast<int>(panels_.size()); ++k) {
    SItemPanel* panel = panels_[k];
    const int position = first + k;
    if (k >= slot_count || position >= count) {
      panel->hide();
      panel->index_ = -1;
      continue;
    }
    // Panel k shows row first + k. With an offset of 30 and a height of 25, first is 1 and that
    // row starts 5 pixels above the area.
    panel->setGeometry(area.left(), area.top() + position * item_height_ - offset, area.width(),
                       item_height_);
    const bool rebind = force || panel->index_ != position;
    panel->index_ = position;
    if (rebind) adapter_->GetView(position, panel);
    panel->show();
  }
  // Keeps the scroll bar above panels created later, which would otherwise stack on top of it.
  scroll_->raise();
}

void SListView::ScrollToEnd() { scroll_->SetValue(scroll_->GetMax()); }

void SListView::ScrollTo(int offset) { scroll_->SetValue(offset); }

int SListView::GetScrollPos() const { return scroll_->GetValue(); }

bool SListView::ScrollByWheel(int delta) {
  if (scroll_->GetMax() <= 0) return false;
  // One notch (120) scrolls one item height; a negative delta moves down the list.
  scroll_->SetValue(scroll_->GetValue() - delta * item_height_ / 120);
  return true;
}

SItemPanel* SListView::GetItemPanel(int position) const {
  for (SItemPanel* panel : panels_)
    if (panel->index_ == position && !panel->isHidden()) return panel;
  return nullptr;
}

void SListView::wheelEvent(QWheelEvent* event) {
  // Ignoring the event lets the wheel propagate to the parent when there is nothing to scroll.
  if (!ScrollByWheel(event->angleDelta().y())) event->ignore();
}

}  // namespace qr::dui
