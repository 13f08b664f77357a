/*
 * Adds two counts to the image list. "ctrl_states" splits the incoming state into a group and a
 * position, and "mul_states" is the number of frames each group owns. Draw maps the state through
 * FrameForState and draws nothing when that gives -1.
 */
#include "common/controls/skin_imglist2.h"

#include "common/dui/attr.h"

namespace qr::controls {

bool SSkinImgList2::SetAttribute(const QString& name, const QString& value) {
  if (name == u"mul_states") {
    mul_states_ = dui::ParseInt(value);
  } else if (name == u"ctrl_states") {
    ctrl_states_ = dui::ParseInt(value);
  } else {
    return dui::SSkinImgList::SetAttribute(name, value);
  }
  return true;
}

int SSkinImgList2::FrameForState(int state) const {
  if (mul_states_ <= 0 || ctrl_states_ <= 0 || state < 0) return -1;
  const int group = state / ctrl_states_;
  const int position = state % ctrl_states_;
  // Example: with ctrl_states 4 and mul_states 2, state 5 is group 1, position 1, giving frame 3.
  // State 6 is position 2, which is not below 2, so it falls back to frame 2.
  return position >= mul_states_ ? group * mul_states_ : group * mul_states_ + position;
}

void SSkinImgList2::Draw(QPainter& painter, const QRect& rect, int state, int alpha) const {
  const int frame = FrameForState(state);
  if (frame >= 0) DrawFrame(painter, rect, frame, alpha);
}

}  // namespace qr::controls
