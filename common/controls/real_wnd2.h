// SRealWnd2 ("realwnd2"): a real-window control that keeps its hosted window filling its
// client area on every size change, and tells the application's real-window handler when
// it goes away.
#pragma once

#include "common/dui/real_wnd.h"

namespace qr::controls {

class SRealWnd2 : public dui::SRealWnd {
 public:
  explicit SRealWnd2(QWidget* parent = nullptr) : dui::SRealWnd(parent) {}
  ~SRealWnd2() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace qr::controls
