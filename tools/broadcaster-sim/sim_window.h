// broadcaster-sim's main window: class "OBSWindowClass" (the application's host class),
// title "QuorinToolWnd", registered in the system layer so the assistant finds it and
// posts to it. It shows the live state, the status line and the newest lines taken.
#pragma once

#include "common/dui/host_wnd.h"
#include "tools/broadcaster-sim/broadcaster_side.h"

namespace qr::bsim {

class SimWindow : public dui::SHostWnd {
 public:
  explicit SimWindow(BroadcasterSide& side);

  bool Create(int x, int y, int width, int height);
  bool ProcessWindowMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam,
                            dui::LRESULT& result) override;
  // Redraws the texts from the side's state.
  void ShowState();

 private:
  BroadcasterSide& side_;
};

}  // namespace qr::bsim
