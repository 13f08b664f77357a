// CLianMaiListAdapter: the list adapter of "lianmai_list". It shows the invitation list
// (broadcaster::LianMaiList, shared with the push handlers) one template item per
// invitation: picture, name, popularity and either the two buttons (open) or the status
// text in its colour (closed). Window thread only, except the list itself.
#pragma once

#include <QPixmap>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/dui/list_view.h"
#include "common/win/window_messages.h"
#include "qrtvassit/broadcaster/lian_mai_list.h"

namespace qr::qrba {

class CLianMaiListAdapter : public dui::SAdapterBase {
 public:
  // Clicks of "LM_BtnAgree" and "LM_BtnRfuse" with the item's index.
  using ButtonHandler = std::function<void(int index)>;

  explicit CLianMaiListAdapter(std::shared_ptr<broadcaster::LianMaiList> list);

  void SetWindow(win::HWND window) { window_ = window; }
  win::HWND window() const { return window_; }
  void SetButtonHandlers(ButtonHandler agree, ButtonHandler refuse);

  int GetCount() override;
  void GetView(int position, dui::SItemPanel* item) override;

  // New pictures are in place: load them again and bind the visible items.
  void ReloadAvatars();

  broadcaster::LianMaiList& list() { return *list_; }
  const std::shared_ptr<broadcaster::LianMaiList>& shared_list() const { return list_; }

 private:
  const QPixmap& Avatar(const std::string& path);

  std::shared_ptr<broadcaster::LianMaiList> list_;
  win::HWND window_ = 0;
  ButtonHandler agree_;
  ButtonHandler refuse_;
  std::map<std::string, QPixmap> avatars_;  // by file; a null pixmap: no picture
};

}  // namespace qr::qrba
