// Link ("link"): text in "colorText", "colorTextHover" under the mouse, a hand cursor;
// a click fires kClick and, unless a handler took it, opens "href" with the desktop's
// handler for it.
#pragma once

#include "common/dui/window.h"

namespace qr::dui {

class SLink : public SWindow {
 public:
  explicit SLink(QWidget* parent = nullptr);
  bool SetAttribute(const QString& name, const QString& value) override;
  const QString& GetHref() const { return href_; }

 protected:
  void OnPaint(QPainter& painter) override;
  void FireClick() override;

 private:
  QString href_;
};

}  // namespace qr::dui
