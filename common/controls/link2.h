// SLink2 ("link2"): the stock link (a click opens its "href" with the desktop's handler)
// without any step of its own once its attributes are read, so a window may set the
// target after loading the layout.
#pragma once

#include "common/dui/link.h"

namespace qr::controls {

class SLink2 : public dui::SLink {
 public:
  explicit SLink2(QWidget* parent = nullptr) : dui::SLink(parent) {}

 protected:
  void OnInitFinished() override {}
};

}  // namespace qr::controls
