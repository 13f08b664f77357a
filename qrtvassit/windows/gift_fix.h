// CGiftFix: the gift pane's list adapter. It reads the pane's model (the core's one list
// of items, index 0 at the top) and keeps no copy; each visible row ("gift1" of the
// layout) shows its item in the chat view "gift_edit". Window thread only; the model may
// change meanwhile on the dispatcher's thread, and the window then hears of it (6026).
#pragma once

#include <QString>
#include <vector>

#include "common/dui/list_view.h"
#include "qrtvassit/chat/gift_pane_model.h"

namespace qr::qrba {

class CGiftFix : public dui::SAdapterBase {
 public:
  explicit CGiftFix(chat::GiftPaneModel& model) : model_(model) {}

  int GetCount() override { return static_cast<int>(model_.Count()); }
  void GetView(int position, dui::SItemPanel* item) override;

  chat::GiftPaneModel& model() { return model_; }
  std::vector<QString> Items() const;

 private:
  chat::GiftPaneModel& model_;
};

}  // namespace qr::qrba
