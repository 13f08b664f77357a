/*
 * Implements a horizontal slider whose value stays within min_ and max_. Rail and thumb geometry
 * come from the thumb size and the widget's size, and the input handlers turn mouse x, wheel
 * notches and keys into values. User input goes through MoveByUser, which clamps, repaints and
 * fires kPosChanged only on a change, while SetValue and SetRange change the value silently. Skins
 * are looked up by name in the application; without one the slider paints flat fallback shapes.
 */
#include "common/dui/slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "common/dui/app.h"
#include "common/dui/attr.h"

namespace qr::dui {
namespace {

SkinPtr SkinByName(const QString& name) {
  SApplication* app = SApplication::Instance();
  // Without an application the skin stays null and the fallback drawing is used.
  return app ? app->GetSkin(name) : nullptr;
}

}  // namespace

SSliderBar::SSliderBar(QWidget* parent) : SWindow(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
}

bool SSliderBar::SetAttribute(const QString& name, const QString& value) {
  if (name == u"min") {
    // Setting min raises max when needed, so min=150 over a max of 100 gives the range 150..150; a
    // "value" attribute that comes before "max" is clamped against the old range.
    SetRange(ParseInt(value), std::max(max_, ParseInt(value)));
  } else if (name == u"max") {
    SetRange(std::min(min_, ParseInt(value)), ParseInt(value));
  } else if (name == u"value") {
    SetValue(ParseInt(value));
  } else if (name == u"thumbSkin") {
    thumb_skin_ = SkinByName(value);
  } else if (name == u"railSkin") {
    rail_skin_ = SkinByName(value);
  } else if (name == u"posSkin") {
    pos_skin_ = SkinByName(value);
  } else {
    return SWindow::SetAttribute(name, value);
  }
  update();
  return true;
}

void SSliderBar::SetValue(int value) {
  value_ = std::clamp(value, min_, max_);
  update();
}

void SSliderBar::SetRange(int min, int max) {
  min_ = min;
  // A max below min collapses to min, and the current value is clamped again.
  max_ = std::max(min, max);
  SetValue(value_);
}

QSize SSliderBar::ThumbSize() const {
  if (thumb_skin_ && !thumb_skin_->GetSkinSize().isEmpty()) return thumb_skin_->GetSkinSize();
  // With no sized thumb skin the thumb is a 14-pixel square, smaller if the widget is shorter.
  const int side = std::min(14, height());
  return QSize(side, side);
}

QRect SSliderBar::RailRect() const {
  const QSize thumb = ThumbSize();
  const int h = rail_skin_ && !rail_skin_->GetSkinSize().isEmpty()
                    ? rail_skin_->GetSkinSize().height()
                    : 4;
  // The rail is inset by half a thumb at each end, so the thumb's center lands exactly on the rail
  // point of its value.
  return QRect(thumb.width() / 2, (height() - h) / 2, std::max(0, width() - thumb.width()), h);
}

QRect SSliderBar::ThumbRect() const {
  const QSize thumb = ThumbSize();
  const QRect rail = RailRect();
  const int span = max_ - min_;
  const int x = span == 0 ? 0 : static_cast<int>(static_cast<qint64>(value_ - min_) *
                                                 rail.width() / span);
  return QRect(QPoint(x, (height() - thumb.height()) / 2), thumb);
}

int SSliderBar::ValueAt(int x) const {
  const QRect rail = RailRect();
  if (rail.width() <= 0) return min_;
  const qint64 offset = std::clamp(x - rail.left(), 0, rail.width());
  // Clamped to the rail, then rounded to the nearest value: rail from 7, width 100, range 0..10
  // and x=62 give offset 55 and (55 * 10 + 50) / 100 = 6.
  return min_ + static_cast<int>((offset * (max_ - min_) + rail.width() / 2) / rail.width());
}

void SSliderBar::MoveByUser(int value) {
  value = std::clamp(value, min_, max_);
  if (value == value_) return;
  value_ = value;
  update();
  SEvent event{EventType::kPosChanged};
  event.pos = value_;
  FireEvent(event);
}

void SSliderBar::OnPaint(QPainter& painter) {
  const QRect rail = RailRect();
  const QRect thumb = ThumbRect();
  // The filled part runs from the rail start to the thumb center.
  const QRect done(rail.left(), rail.top(), thumb.center().x() - rail.left(), rail.height());
  painter.setRenderHint(QPainter::Antialiasing);
  if (rail_skin_) {
    rail_skin_->Draw(painter, rail, 0);
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xffc8ccd2));
    painter.drawRoundedRect(rail, 2, 2);
  }
  if (pos_skin_) {
    pos_skin_->Draw(painter, done, 0);
  } else if (!rail_skin_) {
    painter.setBrush(QColor(0xffd0463b));
    painter.drawRoundedRect(done, 2, 2);
  }
  // Disabled wins over pushed, and pushed over hover.
  const int state = !isEnabled() ? kStateDisabled
                    : dragging_  ? kStatePushed
                    : thumb_hot_ ? kStateHover
                                 : kStateNormal;
  if (thumb_skin_) {
    thumb_skin_->Draw(painter, thumb, state);
  } else {
    painter.setPen(QPen(QColor(state == kStateNormal ? 0xff9aa1ab : 0xffd0463b), 1.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(thumb).adjusted(1, 1, -1, -1));
  }
}

void SSliderBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // A press anywhere jumps the value to the click, and the drag continues from there.
  dragging_ = true;
  MoveByUser(ValueAt(event->position().toPoint().x()));
  update();
}

void SSliderBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (dragging_) {
    MoveByUser(ValueAt(p.x()));
    return;
  }
  const bool hot = ThumbRect().contains(p);
  if (hot != thumb_hot_) {
    thumb_hot_ = hot;
    update();
  }
}

void SSliderBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  dragging_ = false;
  update();
}

void SSliderBar::wheelEvent(QWheelEvent* event) {
  // One notch is 120 units; each event is judged alone, so smaller deltas are ignored and passed
  // on to the parent.
  const int notches = event->angleDelta().y() / 120;
  if (notches == 0) {
    event->ignore();
    return;
  }
  MoveByUser(value_ + notches);
}

void SSliderBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      MoveByUser(value_ - 1);
      break;
    case Qt::Key_Right:
    case Qt::Key_Up:
      MoveByUser(value_ + 1);
      break;
    case Qt::Key_Home:
      MoveByUser(min_);
      break;
    case Qt::Key_End:
      MoveByUser(max_);
      break;
    default:
      // Other keys go to the base window.
      SWindow::keyPressEvent(event);
  }
}

// The height is at least 16.
QSize SSliderBar::sizeHint() const { return QSize(120, std::max(16, ThumbSize().height())); }

}  // namespace qr::dui
