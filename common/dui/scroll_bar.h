// Scroll bar used inside the toolkit's scrolling controls (chat view, list view). Drawn
// with a scrollbar skin when one is set ("sbSkin" of the owner), else with a slim flat
// look. Arrows exist only when the skin has images for them.
#pragma once

#include <QWidget>
#include <functional>

#include "common/dui/skin_scrollbar.h"

namespace qr::dui {

class SScrollBar : public QWidget {
 public:
  SScrollBar(Qt::Orientation orientation, QWidget* parent);

  void SetSkin(std::shared_ptr<SSkinScrollbar> skin);
  const std::shared_ptr<SSkinScrollbar>& GetSkin() const { return skin_; }
  Qt::Orientation orientation() const { return orientation_; }

  // Values run from 0 to max (content size - page size).
  void SetRange(int max, int page);
  int GetMax() const { return max_; }
  int GetPage() const { return page_; }
  int GetValue() const { return value_; }
  // Clamped; calls the change callback when the value changes.
  void SetValue(int value);
  void SetOnChanged(std::function<void(int)> changed) { changed_ = std::move(changed); }
  // The thickness it wants: the skin's ideal width, else 8.
  int IdealWidth() const;
  void SetLineStep(int step) { line_step_ = std::max(1, step); }
  // While held, changes of range and value ask for no paint: the owner is painting and
  // the bar is painted right after it, in the same pass.
  void HoldPaints(bool hold) { hold_paints_ = hold; }

  QRect ThumbRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int Length() const;
  int ArrowLength() const;
  QRect ArrowRect(bool first) const;
  QRect RailRect() const;
  int PartState(bool hot, bool pressed) const;

  Qt::Orientation orientation_;
  std::shared_ptr<SSkinScrollbar> skin_;
  std::function<void(int)> changed_;
  int max_ = 0;
  int page_ = 0;
  int value_ = 0;
  int line_step_ = 20;
  bool thumb_hot_ = false;
  bool dragging_ = false;
  bool hold_paints_ = false;
  int drag_offset_ = 0;
};

}  // namespace qr::dui
