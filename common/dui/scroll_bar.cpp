/*
 * Implements a scroll bar widget that keeps a value from 0 to max_, lays out arrows, rail and
 * thumb from its current size and skin, and maps mouse input back to values. SetRange and SetValue
 * clamp and ask for a repaint unless hold_paints_ is set, and SetValue reports each real change
 * through changed_. Geometry is recomputed from ArrowRect, RailRect and ThumbRect on every call,
 * so painting and mouse handling follow the same layout.
 */
#include "common/dui/scroll_bar.h"

#include <QMouseEvent>
#include <QPainter>

namespace qr::dui {

SScrollBar::SScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
  // Mouse tracking lets moves without a pressed button update the hover state; NoFocus keeps a
  // click from taking focus away from the scrolled view.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

void SScrollBar::SetSkin(std::shared_ptr<SSkinScrollbar> skin) {
  skin_ = std::move(skin);
  update();
}

int SScrollBar::IdealWidth() const {
  const int w = skin_ ? skin_->IdealWidth() : 0;
  // A skin width of 0 or less falls back to 8.
  return w > 0 ? w : 8;
}

void SScrollBar::SetRange(int max, int page) {
  max = std::max(0, max);
  page = std::max(0, page);
  // The view sets its range at every paint: an unchanged range must not ask for another
  // paint (the bar's paint repaints the view beneath it, which sets the range again).
  if (max == max_ && page == page_) return;
  max_ = max;
  page_ = page;
  // Shrinking the range pulls the value down, and SetValue tells the owner through changed_ so its
  // content follows.
  if (value_ > max_) SetValue(max_);
  if (!hold_paints_) update();
}

void SScrollBar::SetValue(int value) {
  value = std::clamp(value, 0, max_);
  // An unchanged value returns before the callback, for example when the line-down arrow is
  // clicked at max.
  if (value == value_) return;
  value_ = value;
  if (!hold_paints_) update();
  if (changed_) changed_(value_);
}

int SScrollBar::Length() const { return orientation_ == Qt::Vertical ? height() : width(); }

int SScrollBar::ArrowLength() const {
  if (!skin_ || skin_->GetPartRect(SbPart::kLineUp, kSbNormal, orientation_ == Qt::Vertical).isEmpty())
    return 0;
  // Each arrow is as long as the bar is thick, capped at half the bar so the two never overlap: a
  // vertical bar 10 wide and 15 tall gets arrows of min(10, 7) = 7.
  return std::min(orientation_ == Qt::Vertical ? width() : height(), Length() / 2);
}

QRect SScrollBar::ArrowRect(bool first) const {
  const int a = ArrowLength();
  if (a == 0) return {};
  if (orientation_ == Qt::Vertical)
    return first ? QRect(0, 0, width(), a) : QRect(0, height() - a, width(), a);
  return first ? QRect(0, 0, a, height()) : QRect(width() - a, 0, a, height());
}

QRect SScrollBar::RailRect() const {
  const int a = ArrowLength();
  return orientation_ == Qt::Vertical ? QRect(0, a, width(), height() - 2 * a)
                                      : QRect(a, 0, width() - 2 * a, height());
}

QRect SScrollBar::ThumbRect() const {
  if (max_ <= 0) return {};
  const QRect rail = RailRect();
  const int rail_length = orientation_ == Qt::Vertical ? rail.height() : rail.width();
  const qint64 content = static_cast<qint64>(max_) + page_;
  // The thumb takes the page's share of the rail, at least 16 pixels (or the whole rail if it is
  // shorter): rail 200, max 300 and page 100 give 200 * 100 / 400 = 50, and value 150 then sits at
  // offset (200 - 50) * 150 / 300 = 75.
  const int thumb = std::clamp(static_cast<int>(rail_length * page_ / std::max<qint64>(1, content)),
                               std::min(16, rail_length), rail_length);
  const int offset = static_cast<int>(static_cast<qint64>(rail_length - thumb) * value_ / max_);
  return orientation_ == Qt::Vertical ? QRect(0, rail.top() + offset, width(), thumb)
                                      : QRect(rail.left() + offset, 0, thumb, height());
}

int SScrollBar::PartState(bool hot, bool pressed) const {
  if (!isEnabled()) return kSbDisabled;
  if (pressed) return kSbPushed;
  if (hot) return kSbHover;
  return kSbNormal;
}

void SScrollBar::paintEvent(QPaintEvent* /*event*/) {
  if (max_ <= 0) return;  // nothing to scroll: the bar stays empty
  QPainter painter(this);
  const bool vertical = orientation_ == Qt::Vertical;
  const int thumb_state = PartState(thumb_hot_, dragging_);
  if (skin_) {
    skin_->DrawPart(painter, RailRect(), SbPart::kRail, kSbNormal, vertical);
    skin_->DrawPart(painter, ArrowRect(true), SbPart::kLineUp, kSbNormal, vertical);
    skin_->DrawPart(painter, ArrowRect(false), SbPart::kLineDown, kSbNormal, vertical);
    skin_->DrawPart(painter, ThumbRect(), SbPart::kThumb, thumb_state, vertical);
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Any state but normal, disabled included, uses the second color.
  painter.setBrush(QColor(thumb_state == kSbNormal ? 0x90a0a6ae : 0xd0a0a6ae));
  const QRectF thumb = QRectF(ThumbRect()).adjusted(1, 1, -1, -1);
  // Half the short side as radius gives a pill-shaped thumb.
  const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
  painter.drawRoundedRect(thumb, radius, radius);
}

void SScrollBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || max_ <= 0) return;
  const QPoint p = event->position().toPoint();
  const bool vertical = orientation_ == Qt::Vertical;
  const QRect thumb = ThumbRect();
  if (ArrowRect(true).contains(p)) {
    SetValue(value_ - line_step_);
  } else if (ArrowRect(false).contains(p)) {
    SetValue(value_ + line_step_);
  } else if (thumb.contains(p)) {
    dragging_ = true;
    // Keeping the grab point inside the thumb stops it jumping under the cursor when the drag
    // starts.
    drag_offset_ = vertical ? p.y() - thumb.top() : p.x() - thumb.left();
    update();
  } else {
    const bool before = vertical ? p.y() < thumb.top() : p.x() < thumb.left();
    // A click on the rail moves one page toward the click.
    SetValue(value_ + (before ? -page_ : page_));
  }
}

void SScrollBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!dragging_) {
    const bool hot = ThumbRect().contains(p);
    if (hot != thumb_hot_) {
      thumb_hot_ = hot;
      update();
    }
    return;
  }
  const QRect rail = RailRect();
  const QRect thumb = ThumbRect();
  const bool vertical = orientation_ == Qt::Vertical;
  const int travel = vertical ? rail.height() - thumb.height() : rail.width() - thumb.width();
  if (travel <= 0) return;
  const int pos = (vertical ? p.y() - rail.top() : p.x() - rail.left()) - drag_offset_;
  // The grab position is scaled from free rail travel to the value range: travel 150, max 300 and
  // pos 75 give 150; positions past either end are clamped by SetValue.
  SetValue(static_cast<int>(static_cast<qint64>(pos) * max_ / travel));
}

void SScrollBar::mouseReleaseEvent(QMouseEvent* /*event*/) {
  // Any button release ends a drag.
  dragging_ = false;
  update();
}

void SScrollBar::leaveEvent(QEvent* /*event*/) {
  thumb_hot_ = false;
  update();
}

}  // namespace qr::dui
