/*
 * A clickable text control that underlines its text under the mouse and, when clicked, fires
 * kClick, then opens its href only if no handler marked the event handled.
 */
#include "common/dui/link.h"

#include <QDesktopServices>
#include <QPainter>
#include <QUrl>

namespace qr::dui {

SLink::SLink(QWidget* parent) : SWindow(parent) {
  SetClickable(true);
  setCursor(Qt::PointingHandCursor);
  // WA_Hover makes Qt repaint on enter and leave, so the hover underline follows the mouse.
  setAttribute(Qt::WA_Hover, true);
}

bool SLink::SetAttribute(const QString& name, const QString& value) {
  if (name == u"href") {
    href_ = value;
    return true;
  }
  return SWindow::SetAttribute(name, value);
}

void SLink::OnPaint(QPainter& painter) {
  QFont f = font();
  f.setUnderline(IsHovered());
  painter.setFont(f);
  painter.setPen(GetTextColor(DrawState()));
  painter.drawText(ChildArea(), TextFlags(), GetWindowText());
}

void SLink::FireClick() {
  const QString href = href_;  // a handler may delete the link
  SEvent event{EventType::kClick};
  FireEvent(event);
  // With an empty href, a click only fires the event.
  if (!event.handled && !href.isEmpty()) QDesktopServices::openUrl(QUrl(href));
}

}  // namespace qr::dui
