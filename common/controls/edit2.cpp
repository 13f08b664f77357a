/*
 * Limits typed characters to the ASCII digits 0 to 9.
 */
#include "common/controls/edit2.h"

namespace qr::controls {

SEdit2::SEdit2(QWidget* parent) : dui::SEdit(parent) {}

bool SEdit2::AcceptChar(QChar c) const { return c >= u'0' && c <= u'9'; }

}  // namespace qr::controls
