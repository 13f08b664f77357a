/*
 * Tells the real-window handler, if any, when the control is destroyed, and sets the hosted window
 * to the full client rect after each base resize.
 */
#include "common/controls/real_wnd2.h"

namespace qr::controls {

SRealWnd2::~SRealWnd2() {
  if (dui::IRealWndHandler* handler = Handler()) handler->OnRealWndDestroy(this);
}

void SRealWnd2::resizeEvent(QResizeEvent* event) {
  dui::SRealWnd::resizeEvent(event);
  if (QWidget* window = GetRealWnd()) window->setGeometry(rect());
}

}  // namespace qr::controls
