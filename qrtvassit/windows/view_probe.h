// A benchmark's eye on the chat view, for the end-to-end load run (bench/e2e). With
// QRBA_VIEW_PROBE=<file> in the environment the barrage window records, for every chat
// line it appends to the chat view, the send time the line carries ("@<microseconds>"
// at the end of its text, as platform-sim's flood writes it) and the time the view was
// next painted with it; and a thread of the probe posts a no-op to the window thread
// every 10 ms and records how long it waited. Records go to the file once a second:
//   V <sent us> <shown us>   a stamped line reached the screen
//   L <shown us>             a line without a stamp reached the screen
//   U <wait us>              a posted no-op waited this long
// Without the variable there is no probe and nothing of this runs.
#pragma once

#include <memory>
#include <string>

namespace qr::qrba {

class ViewProbe {
 public:
  // The probe named by QRBA_VIEW_PROBE; null when the variable is unset or empty, or
  // the file cannot be written.
  static std::unique_ptr<ViewProbe> FromEnvironment();
  ~ViewProbe();  // stops the probe's thread and writes what is left
  ViewProbe(const ViewProbe&) = delete;
  ViewProbe& operator=(const ViewProbe&) = delete;

  // Window thread: a line was appended to the chat view / the chat view was painted.
  void LineAppended(const std::u16string& markup);
  // The view was refilled; `newest` is its last line (the lines before it that were new
  // are not told apart: only the newest counts as shown).
  void LinesReplaced(const std::u16string& newest);
  void ViewPainted();

 private:
  struct State;
  explicit ViewProbe(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace qr::qrba
