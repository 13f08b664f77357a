// CGiftFix: the gift pane's list adapter. It keeps the items' chat markup, index 0 at
// the top; each visible row ("gift1" of the layout) shows its item in the chat view
// "gift_edit". Filled on the window's thread only.
#pragma once

#include <QString>
#include <vector>

#include "common/dui/list_view.h"

namespace qr::qrba {

class CGiftFix : public dui::SAdapterBase {
 public:
  int GetCount() override { return static_cast<int>(items_.size()); }
  void GetView(int position, dui::SItemPanel* item) override;

  void Add(const QString& markup);
  // Out-of-range indexes are ignored.
  void Remove(int index);
  const std::vector<QString>& Items() const { return items_; }

 private:
  std::vector<QString> items_;
};

}  // namespace qr::qrba
