// SHostDialog: a host window run modally. DoModal builds it, disables its owner, shows
// it and runs a nested loop (window messages and timers keep flowing) until EndDialog.
#pragma once

#include <optional>

#include "common/dui/host_wnd.h"

class QEventLoop;

namespace qr::dui {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class SHostDialog : public SHostWnd {
 public:
  explicit SHostDialog(QString layout = {});
  ~SHostDialog() override;

  // Returns the code given to EndDialog (IDCANCEL when the loop ends otherwise).
  int DoModal(SHostWnd* owner = nullptr);
  // Hides and unregisters the window at once; DoModal returns when its loop unwinds.
  void EndDialog(int code);
  bool IsModalRunning() const { return loop_ != nullptr; }

  // Clicks on controls with id IDOK or IDCANCEL end the dialog with that id.
  bool OnEvent(SEvent& event) override;
  // WM_CLOSE ends the dialog with IDCANCEL.
  bool ProcessWindowMessage(uint32_t msg, WPARAM wparam, LPARAM lparam,
                            LRESULT& result) override;

 protected:
  // Runs the nested loop once the dialog is shown; a subclass building its window
  // differently (message boxes) calls it after its own creation.
  int RunModal(SHostWnd* owner);

 private:
  QEventLoop* loop_ = nullptr;
  std::optional<int> result_;
};

}  // namespace qr::dui
