#include "common/dui/caption.h"

#include <QMouseEvent>

#include "common/dui/host_wnd.h"

namespace dui {
namespace {
constexpr WPARAM kHitCaption = 2;
}

void StartCaptionMove(SWindow* from) {
  if (SHostWnd* host = from->GetHost()) host->HandleMessage(win::WM_SYSCOMMAND, win::SC_MOVE | kHitCaption, 0);
}

SCaption::SCaption(QWidget* parent) : SWindow(parent) {}

void SCaption::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  StartCaptionMove(this);
}

void SCaption::mouseMoveEvent(QMouseEvent* event) {
  if (SHostWnd* host = GetHost()) host->FollowMove(event->globalPosition().toPoint());
}

void SCaption::mouseReleaseEvent(QMouseEvent* event) {
  if (SHostWnd* host = GetHost()) host->EndMove();
  event->ignore();
}

}  // namespace dui
