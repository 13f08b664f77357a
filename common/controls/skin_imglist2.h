// SSkinImgList2 ("imglist2"): an image list whose control states come in groups of
// "ctrl_states" (default 4), each group with "mul_states" frames (default 1). State s
// draws frame group x mul + position when position < mul, else the group's first frame
// (group = s / ctrl_states, position = s mod ctrl_states).
#pragma once

#include "common/dui/skin_imglist.h"

namespace qr::controls {

class SSkinImgList2 : public dui::SSkinImgList {
 public:
  bool SetAttribute(const QString& name, const QString& value) override;
  void Draw(QPainter& painter, const QRect& rect, int state, int alpha = 255) const override;
  // The frame a state draws, or -1 when the counts are not positive.
  int FrameForState(int state) const;

 private:
  int mul_states_ = 1;
  int ctrl_states_ = 4;
};

}  // namespace qr::controls
