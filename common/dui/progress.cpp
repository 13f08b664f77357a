/*
 * Progress bar control. Attributes feed SetRange and SetValue, which keep min <= value <= max.
 * OnPaint fills the rail, then a done part whose width is the percentage of the range, using the
 * skins when set and flat rounded rectangles otherwise.
 */
#include "common/dui/progress.h"

#include <QPainter>

#include "common/dui/app.h"
#include "common/dui/attr.h"

namespace qr::dui {

SProgress::SProgress(QWidget* parent) : SWindow(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  // Centred percentage text is the default, and a later "align" attribute replaces it.
  SetAttribute(QStringLiteral("align"), QStringLiteral("center"));
}

bool SProgress::SetAttribute(const QString& name, const QString& value) {
  SApplication* app = SApplication::Instance();
  if (name == u"min") {
    SetRange(ParseInt(value), max_);
  } else if (name == u"max") {
    SetRange(min_, ParseInt(value));
  } else if (name == u"value") {
    SetValue(ParseInt(value));
  } else if (name == u"showPercent") {
    show_percent_ = ParseBool(value);
  } else if (name == u"bkgndSkin") {
    bkgnd_skin_ = app ? app->GetSkin(value) : nullptr;
  } else if (name == u"posSkin") {
    pos_skin_ = app ? app->GetSkin(value) : nullptr;
  } else {
    return SWindow::SetAttribute(name, value);
  }
  update();
  return true;
}

void SProgress::SetValue(int value) {
  value_ = std::clamp(value, min_, max_);
  update();
}

void SProgress::SetRange(int min, int max) {
  min_ = min;
  // An inverted range collapses, so SetRange(50, 10) gives min 50 and max 50, and the value is
  // clamped back into it.
  max_ = std::max(min, max);
  SetValue(value_);
}

int SProgress::GetPercent() const {
  // The product is computed in 64 bits so a wide range cannot overflow. With min 0, max 200 and
  // value 50, the result is 5000 / 200 = 25. An empty range gives 0.
  return max_ == min_ ? 0 : static_cast<int>(static_cast<qint64>(value_ - min_) * 100 / (max_ - min_));
}

void SProgress::OnPaint(QPainter& painter) {
  const QRect all = rect();
  QRect done = all;
  // A bar 120 wide at 25 percent gets a done part 30 wide; at 0 percent the part is empty and is
  // skipped below.
  done.setWidth(all.width() * GetPercent() / 100);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal radius = std::min(3, all.height() / 2);
  if (bkgnd_skin_) {
    bkgnd_skin_->Draw(painter, all, 0);
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xffdfe2e6));
    painter.drawRoundedRect(all, radius, radius);
  }
  if (!done.isEmpty()) {
    if (pos_skin_) {
      pos_skin_->Draw(painter, done, 0);
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0xff3d8fe0));
      painter.drawRoundedRect(done, radius, radius);
    }
  }
  if (show_percent_) {
    painter.setFont(font());
    painter.setPen(GetTextColor(kStateNormal));
    painter.drawText(all, TextFlags(), QString::number(GetPercent()) + u'%');
  }
}

}  // namespace qr::dui
