// Caption ("caption"): pressing the left button on it moves the window. The move goes
// through the host's message map as WM_SYSCOMMAND SC_MOVE, so a window can refuse it.
#pragma once

#include "common/dui/window.h"

namespace qr::dui {

class SCaption : public SWindow {
 public:
  explicit SCaption(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// Starts a caption move of the host of `from` (used by the caption and the chat view).
void StartCaptionMove(SWindow* from, const QPoint& global);

}  // namespace qr::dui
