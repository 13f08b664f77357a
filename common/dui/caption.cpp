/*
 * Handles dragging by the caption: a left press asks the host to start a move, mouse motion
 * follows it, and release ends it.
 */
#include "common/dui/caption.h"

#include <QMouseEvent>

#include "common/dui/host_wnd.h"

namespace qr::dui {
namespace {
constexpr WPARAM kHitCaption = 2;
}

void StartCaptionMove(SWindow* from, const QPoint& global) {
  SHostWnd* host = from->GetHost();
  if (!host) return;
  // The anchor is set before the message is sent, so the handler can start the move from it.
  host->SetMoveAnchor(global);
  host->HandleMessage(win::WM_SYSCOMMAND, win::SC_MOVE | kHitCaption, 0);
  host->SetMoveAnchor(std::nullopt);  // unused when the map refused the move
}

SCaption::SCaption(QWidget* parent) : SWindow(parent) {}

void SCaption::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // Other buttons are ignored so they reach the parent.
    event->ignore();
    return;
  }
  StartCaptionMove(this, event->globalPosition().toPoint());
}

void SCaption::mouseMoveEvent(QMouseEvent* event) {
  if (SHostWnd* host = GetHost()) host->FollowMove(event->globalPosition().toPoint());
}

void SCaption::mouseReleaseEvent(QMouseEvent* event) {
  if (SHostWnd* host = GetHost()) host->EndMove();
  event->ignore();
}

}  // namespace qr::dui
