// Split window: panes side by side ("splitcol") or stacked ("splitrow").
//   <splitrow name="split" sepSize="2">
//     <pane name="top" idealSize="400" minSize="140"> ... </pane>
//     <pane name="bottom" idealSize="200" minSize="200"> ... </pane>
//   </splitrow>
// Visible panes share the length: each gets its ideal size when they all fit, and the
// last visible pane takes what is left over. When they do not fit, each pane gives up
// room in proportion to how far it may shrink (ideal - minimum), never below its
// minimum. A hidden pane takes no room.
#pragma once

#include <vector>

#include "common/dui/window.h"

namespace qr::dui {

class SSplitPane : public SWindow {
 public:
  explicit SSplitPane(QWidget* parent = nullptr);
  bool SetAttribute(const QString& name, const QString& value) override;
  int IdealSize() const { return ideal_; }
  int MinSize() const { return min_; }
  void SetSizes(int ideal, int min);

 private:
  int ideal_ = 0;
  int min_ = 0;
};

class SSplitWnd : public SWindow {
 public:
  SSplitWnd(Qt::Orientation orientation, QWidget* parent = nullptr);

  bool SetAttribute(const QString& name, const QString& value) override;
  int GetPaneCount() const { return static_cast<int>(panes_.size()); }
  SSplitPane* GetPane(int index) const;
  bool ShowPane(int index, bool show);

  // The lengths the panes get (0 for hidden ones) for a total length.
  static std::vector<int> ShareLength(const std::vector<SSplitPane*>& panes, int total,
                                      int separator);
  void LayoutChildren() override;

 protected:
  void CreateChildren(const pugi::xml_node& node) override;

 private:
  Qt::Orientation orientation_;
  std::vector<SSplitPane*> panes_;
  int sep_size_ = 0;
};

class SSplitRow : public SSplitWnd {
 public:
  explicit SSplitRow(QWidget* parent = nullptr) : SSplitWnd(Qt::Vertical, parent) {}
};

class SSplitCol : public SSplitWnd {
 public:
  explicit SSplitCol(QWidget* parent = nullptr) : SSplitWnd(Qt::Horizontal, parent) {}
};

}  // namespace qr::dui
