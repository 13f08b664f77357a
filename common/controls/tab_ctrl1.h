// STabCtrl1 ("tabctrl1"): a tab control with fixed icon places on its first two items
// and a notification dot on item 1 ("SSiconSkin" names the dot skin, "SSIsDraw" switches
// it, "SSIconIdex" is the dot's state). The dot shows only while item 1 is not the
// current page.
#pragma once

#include <QPoint>

#include "common/dui/tab_ctrl.h"

namespace qr::controls {

class STabCtrl1 : public dui::STabCtrl {
 public:
  explicit STabCtrl1(QWidget* parent = nullptr);
  bool SetAttribute(const QString& name, const QString& value) override;

  // Where the dot of item 1 goes (empty without a dot skin).
  QRect DotRect() const;
  bool IsDotOn() const { return dot_on_ != 0; }

 protected:
  void DrawItem(QPainter& painter, const QRect& rect, int index, int state) override;

 private:
  dui::SkinPtr dot_skin_;
  int dot_on_ = 0;
  int dot_state_ = 0;
  QPoint dot_offset_;  // always 0, 0
};

}  // namespace qr::controls
