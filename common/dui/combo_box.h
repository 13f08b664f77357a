// Combo box ("combobox"), a drop-down list. Items come from the layout:
//   <combobox name="size" curSel="0"><items><item text="12"/><item text="14"/></items></combobox>
// A change of the selection (by the user or by SetCurSel) fires kSelChanged with the old
// and the new index.
#pragma once

#include "common/dui/window.h"

class QComboBox;

namespace qr::dui {

class SComboBox : public SWindow {
 public:
  explicit SComboBox(QWidget* parent = nullptr);

  bool SetAttribute(const QString& name, const QString& value) override;
  QString GetWindowText() const override;

  int GetCount() const;
  int GetCurSel() const;
  bool SetCurSel(int index);
  QString GetLBText(int index) const;
  // Index of the first item from `start` whose text equals `text`, or -1.
  int FindStringExact(const QString& text, int start = 0) const;
  int InsertItem(int index, const QString& text);
  void ResetContent();

  QComboBox* GetComboBox() const { return combo_; }

 protected:
  void CreateChildren(const pugi::xml_node& node) override;
  void LayoutChildren() override;
  QSize sizeHint() const override;

 private:
  QComboBox* combo_;
  int last_sel_ = -1;
  int pending_sel_ = -1;  // "curSel" seen before the items
};

}  // namespace qr::dui
