/*
 * Wraps a non-editable QComboBox inside a layout control, so items and selection live in the inner
 * box while the control supplies attributes, layout and events. The box's index-change signal
 * becomes a kSelChanged event, and last_sel_ remembers the previous index for old_sel. Attributes
 * arrive before the items are built, so a "curSel" seen first waits in pending_sel_ until
 * CreateChildren has added the items.
 */
#include "common/dui/combo_box.h"

#include <QComboBox>
#include <QPalette>
#include <pugixml.hpp>

#include "common/dui/attr.h"

namespace qr::dui {

SComboBox::SComboBox(QWidget* parent) : SWindow(parent), combo_(new QComboBox(this)) {
  combo_->setEditable(false);
  setFocusProxy(combo_);
  // Runs for user picks and for SetCurSel alike; with combo_ as the context object, the connection
  // ends when the box is destroyed.
  QObject::connect(combo_, &QComboBox::currentIndexChanged, combo_, [this](int index) {
    SEvent event{EventType::kSelChanged};
    event.old_sel = last_sel_;
    event.new_sel = index;
    last_sel_ = index;
    FireEvent(event);
  });
}

bool SComboBox::SetAttribute(const QString& name, const QString& value) {
  if (name == u"curSel") {
    pending_sel_ = ParseInt(value);
    // While the layout loads, the list is still empty, so only pending_sel_ is kept; later the
    // selection applies at once.
    if (pending_sel_ < GetCount()) SetCurSel(pending_sel_);
    return true;
  }
  if (name == u"dropDown") return true;  // always a drop-down list
  if (!SWindow::SetAttribute(name, value)) return false;
  if (name == u"font") combo_->setFont(font());
  // The box and its list take the control's colours, so a dark layout gets a dark box.
  const std::optional<QColor> colour = ParseColor(value);
  // ParseColor runs for every attribute, but its result is used only for the two colour names.
  if (colour && (name == u"colorBkgnd" || name == u"colorText")) {
    QPalette palette = combo_->palette();
    if (name == u"colorBkgnd") {
      for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
        palette.setColor(role, *colour);
    } else {
      for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        palette.setColor(role, *colour);
    }
    combo_->setPalette(palette);
  }
  return true;
}

void SComboBox::CreateChildren(const pugi::xml_node& node) {
  const QSignalBlocker quiet(combo_);  // the layout's items and selection are no change
  for (pugi::xml_node item : node.child("items").children("item")) {
    QString text = QString::fromUtf8(item.attribute("text").value());
    // Text comes from the "text" attribute, else from the element's inner text, so <item>12</item>
    // works too.
    if (text.isEmpty()) text = QString::fromUtf8(item.text().get());
    combo_->addItem(text);
  }
  if (pending_sel_ >= 0 && pending_sel_ < GetCount()) combo_->setCurrentIndex(pending_sel_);
  // Signals were blocked, so no event fired; recording the index here makes the first real change
  // report it as old_sel.
  last_sel_ = combo_->currentIndex();
}

QString SComboBox::GetWindowText() const { return combo_->currentText(); }

int SComboBox::GetCount() const { return combo_->count(); }

int SComboBox::GetCurSel() const { return combo_->currentIndex(); }

bool SComboBox::SetCurSel(int index) {
  // -1 is allowed and clears the selection; anything at or past the item count is refused.
  if (index < -1 || index >= GetCount()) return false;
  combo_->setCurrentIndex(index);
  return true;
}

QString SComboBox::GetLBText(int index) const { return combo_->itemText(index); }

int SComboBox::FindStringExact(const QString& text, int start) const {
  for (int i = std::max(0, start); i < GetCount(); ++i)
    if (combo_->itemText(i) == text) return i;
  return -1;
}

int SComboBox::InsertItem(int index, const QString& text) {
  // Any out-of-range index, including a negative one, appends: with 3 items, InsertItem(-1, t) and
  // InsertItem(9, t) both return 3.
  if (index < 0 || index > GetCount()) index = GetCount();
  combo_->insertItem(index, text);
  return index;
}

void SComboBox::ResetContent() { combo_->clear(); }

void SComboBox::LayoutChildren() {
  SWindow::LayoutChildren();
  combo_->setGeometry(ChildArea());
}

QSize SComboBox::sizeHint() const { return combo_->sizeHint(); }

}  // namespace qr::dui
