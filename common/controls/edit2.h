// SEdit2 ("edit2"): an edit that takes only the digits 0 to 9 as typed characters.
// Editing keys (Backspace, Delete, arrows) still work.
#pragma once

#include "common/dui/edit.h"

namespace qr::controls {

class SEdit2 : public dui::SEdit {
 public:
  explicit SEdit2(QWidget* parent = nullptr);

 protected:
  bool AcceptChar(QChar c) const override;
};

}  // namespace qr::controls
