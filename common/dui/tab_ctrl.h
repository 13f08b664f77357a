// Tab control ("tabctrl") with pages:
//   <tabctrl name="tabs" curSel="0" tabWidth="170" tabHeight="40" tabSkin="skin.tab">
//     <page title="Chat" iconIndex="0"> ...controls... </page>
//   </tabctrl>
// Tab items sit in a row at the top; the current page fills the rest. Changing the
// current page fires kSelChanged with the old and the new index. Subclasses draw the
// items themselves by overriding DrawItem.
#pragma once

#include <QPoint>
#include <optional>
#include <vector>

#include "common/dui/window.h"

namespace qr::dui {

class STabPage : public SWindow {
 public:
  explicit STabPage(QWidget* parent = nullptr);
  bool SetAttribute(const QString& name, const QString& value) override;
  const QString& GetTitle() const { return title_; }
  void SetTitle(const QString& title);
  // The page's own icon frame, or -1 when the page names none.
  int GetIconIndex() const { return icon_index_; }

 private:
  QString title_;
  int icon_index_ = -1;
};

class STabCtrl : public SWindow {
 public:
  // Item state flags given to DrawItem.
  enum ItemState { kItemHot = 1, kItemPushed = 2, kItemSelected = 4 };

  explicit STabCtrl(QWidget* parent = nullptr);

  bool SetAttribute(const QString& name, const QString& value) override;

  int GetItemCount() const { return static_cast<int>(pages_.size()); }
  int GetCurSel() const { return cur_sel_; }
  bool SetCurSel(int index);
  STabPage* GetPage(int index) const;
  QRect GetItemRect(int index) const;

 protected:
  void CreateChildren(const pugi::xml_node& node) override;
  void OnInitFinished() override;
  void LayoutChildren() override;
  void OnPaint(QPainter& painter) override;
  // Draws item `index` in `rect`; `state` is a combination of ItemState.
  virtual void DrawItem(QPainter& painter, const QRect& rect, int index, int state);
  // The item text in the state's colour, at "textOffset" or centred.
  void DrawItemText(QPainter& painter, const QRect& rect, int index, int draw_state);
  static int DrawStateOf(int item_state);

  const SkinPtr& GetTabSkin() const { return tab_skin_; }
  const SkinPtr& GetIconSkin() const { return icon_skin_; }
  QPoint GetIconOffset() const { return icon_offset_; }

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int ItemAt(const QPoint& p) const;
  QRect PageArea() const;

  std::vector<STabPage*> pages_;
  int cur_sel_ = -1;
  int initial_sel_ = 0;
  int tab_width_ = 0;  // 0: the row shared out evenly
  int tab_height_ = 30;
  int inter_size_ = 0;
  SkinPtr tab_skin_;
  SkinPtr icon_skin_;
  QPoint icon_offset_;
  std::optional<QPoint> text_offset_;
  int hot_ = -1;
  int pushed_ = -1;
};

}  // namespace qr::dui
