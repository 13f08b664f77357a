// List view ("listview") with an adapter. The layout gives the item template:
//   <listview name="gifts" sbSkin="skin.vscroll">
//     <template itemHeight="25"> ...controls of one item... </template>
//   </listview>
// Only the visible items exist: each is an SItemPanel built from the template and bound
// to its position by the adapter's GetView. Events of controls inside an item go to
// their subscribers and then to the host window like any other.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "common/dui/window.h"

namespace pugi {
class xml_document;
}

namespace qr::dui {

class SListView;
class SScrollBar;

class SItemPanel : public SWindow {
 public:
  explicit SItemPanel(QWidget* parent = nullptr);
  // The position this panel shows (-1 while unbound).
  int GetItemIndex() const { return index_; }

 private:
  friend class SListView;
  int index_ = -1;
};

class SAdapterBase {
 public:
  virtual ~SAdapterBase();
  virtual int GetCount() = 0;
  // Fills `item` (already built from the template) with the data of `position`.
  virtual void GetView(int position, SItemPanel* item) = 0;
  // The attached list views bind their visible items again.
  void NotifyDataSetChanged();

 private:
  friend class SListView;
  std::vector<QPointer<SListView>> views_;
};

class SListView : public SWindow {
 public:
  explicit SListView(QWidget* parent = nullptr);
  ~SListView() override;

  bool SetAttribute(const QString& name, const QString& value) override;
  void SetAdapter(std::shared_ptr<SAdapterBase> adapter);
  const std::shared_ptr<SAdapterBase>& GetAdapter() const { return adapter_; }

  int GetItemHeight() const { return item_height_; }
  void ScrollToEnd();
  void ScrollTo(int offset);
  int GetScrollPos() const;
  // Scrolls by wheel notches (120 per notch); false when there is nothing to scroll.
  bool ScrollByWheel(int delta);
  // The panel showing `position`, or nullptr when it is not visible.
  SItemPanel* GetItemPanel(int position) const;
  SScrollBar* GetScrollBar() const { return scroll_; }

  void OnDataSetChanged();

 protected:
  void CreateChildren(const pugi::xml_node& node) override;
  void LayoutChildren() override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void UpdateRange();
  void BindVisible(bool force);
  QRect ViewArea() const;

  std::shared_ptr<SAdapterBase> adapter_;
  std::unique_ptr<pugi::xml_document> template_;
  int item_height_ = 30;
  SScrollBar* scroll_;
  std::vector<SItemPanel*> panels_;
};

}  // namespace qr::dui
