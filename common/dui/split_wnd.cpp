/*
 * Lays out split panes along one axis. Each SSplitPane holds an ideal and a minimum length;
 * SSplitWnd creates panes from "pane" children, shares its child area among visible panes with
 * ShareLength and places them with sep_size_ gaps. Changing a pane's sizes, the separator size or
 * a pane's visibility lays the panes out again at once.
 */
#include "common/dui/split_wnd.h"

#include <pugixml.hpp>

#include "common/dui/attr.h"

namespace qr::dui {

SSplitPane::SSplitPane(QWidget* parent) : SWindow(parent) {}

bool SSplitPane::SetAttribute(const QString& name, const QString& value) {
  if (name == u"idealSize") {
    SetSizes(ParseInt(value), min_);
  } else if (name == u"minSize") {
    SetSizes(ideal_, ParseInt(value));
  } else {
    return SWindow::SetAttribute(name, value);
  }
  return true;
}

void SSplitPane::SetSizes(int ideal, int min) {
  min_ = std::max(0, min);
  ideal_ = std::max(0, ideal);
  // While CreateChildren runs, a pane's size attributes already trigger a layout before that pane
  // is added to panes_.
  if (auto* split = dynamic_cast<SSplitWnd*>(parentWidget())) split->LayoutChildren();
}

SSplitWnd::SSplitWnd(Qt::Orientation orientation, QWidget* parent)
    : SWindow(parent), orientation_(orientation) {}

bool SSplitWnd::SetAttribute(const QString& name, const QString& value) {
  if (name == u"sepSize") {
    sep_size_ = std::max(0, ParseInt(value));
    LayoutChildren();
    return true;
  }
  return SWindow::SetAttribute(name, value);
}

void SSplitWnd::CreateChildren(const pugi::xml_node& node) {
  for (pugi::xml_node child : node.children("pane")) {
    auto* pane = new SSplitPane(this);
    pane->InitFromXml(child);
    panes_.push_back(pane);
  }
}

SSplitPane* SSplitWnd::GetPane(int index) const {
  return index >= 0 && index < GetPaneCount() ? panes_[index] : nullptr;
}

bool SSplitWnd::ShowPane(int index, bool show) {
  SSplitPane* pane = GetPane(index);
  if (!pane) return false;
  pane->SetVisible(show);
  LayoutChildren();
  return true;
}

std::vector<int> SSplitWnd::ShareLength(const std::vector<SSplitPane*>& panes, int total,
                                        int separator) {
  std::vector<int> lengths(panes.size(), 0);
  std::vector<size_t> shown;
  for (size_t i = 0; i < panes.size(); ++i)
    if (!panes[i]->isHidden()) shown.push_back(i);
  if (shown.empty()) return lengths;
  // Separators sit only between visible panes: n - 1 of them.
  const int available = std::max(0, total - separator * static_cast<int>(shown.size() - 1));
  qint64 ideal_sum = 0, room = 0;
  for (size_t i : shown) {
    // An ideal below the minimum counts as the minimum; room is the total that panes may shrink.
    ideal_sum += std::max(panes[i]->IdealSize(), panes[i]->MinSize());
    room += std::max(0, panes[i]->IdealSize() - panes[i]->MinSize());
  }
  const qint64 deficit = ideal_sum - available;
  qint64 used = 0;
  for (size_t i : shown) {
    const int min = panes[i]->MinSize();
    const int ideal = std::max(panes[i]->IdealSize(), min);
    int length = ideal;
    if (deficit > 0 && room > 0) {
      // Total 502 with separator 2 leaves 500; panes 400/140 and 200/200 give ideal_sum 600, room
      // 260 and deficit 100, so the first gives up 100 * 260 / 260 = 100 and gets 300, the second
      // keeps 200. When the deficit exceeds room, every pane shrinks to its minimum and the
      // lengths sum past available.
      const qint64 give = std::min<qint64>(deficit, room) * (ideal - min) / room;
      length = static_cast<int>(ideal - give);
    }
    lengths[i] = length;
    used += length;
  }
  // Rounding and leftovers go to the last visible pane, which never drops below its minimum.
  const size_t last = shown.back();
  // With 700 available and ideals summing to 600, the last visible pane gets the extra 100.
  lengths[last] = std::max(panes[last]->MinSize(),
                           static_cast<int>(lengths[last] + (available - used)));
  return lengths;
}

void SSplitWnd::LayoutChildren() {
  const QRect area = ChildArea();
  const bool vertical = orientation_ == Qt::Vertical;
  const std::vector<int> lengths =
      ShareLength(panes_, vertical ? area.height() : area.width(), sep_size_);
  int offset = vertical ? area.top() : area.left();
  for (size_t i = 0; i < panes_.size(); ++i) {
    // A hidden pane keeps its old geometry and adds no length or separator to the offset.
    if (panes_[i]->isHidden()) continue;
    panes_[i]->setGeometry(vertical ? QRect(area.left(), offset, area.width(), lengths[i])
                                    : QRect(offset, area.top(), lengths[i], area.height()));
    offset += lengths[i] + sep_size_;
  }
}

}  // namespace qr::dui
