// CLauncherWnd: the DirectX window. It starts the install worker when it initialises,
// shows the worker's DirectX status messages in its status line and progress bar, and
// closes itself with success once the libraries test present after the installer ran.
#pragma once

#include "common/dui/host_wnd.h"
#include "launcher/launcher_window_names.h"

namespace qr::dui {
class SProgress;
class SStatic;
}  // namespace qr::dui

namespace qr::launcher {

inline constexpr char kHelpPagePath[] = "/help/detail?id=55";

// The status texts of the line "dx_Info".
QString DxDownloadingText();
QString DxDownloadedText();
QString DxDownloadFailedText();
QString DxInstalledText();
QString DxInstallFailedText();

class CLauncherWnd : public dui::SHostWnd {
 public:
  // `start_worker` (the install worker by default) receives the window's handle when
  // the window initialises.
  using WorkerStarter = void (*)(win::HWND window);
  explicit CLauncherWnd(WorkerStarter start_worker = nullptr);

  // 1 once the DirectX libraries tested present after the installer; read after the
  // window has closed.
  int success() const { return success_; }

  bool ProcessWindowMessage(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam,
                            win::LRESULT& result) override;
  bool OnEvent(dui::SEvent& event) override;

 private:
  void OnInitDialog();
  void OnDxStatus(win::WPARAM status, win::LPARAM lparam);
  void SetInfo(const QString& text);

  WorkerStarter start_worker_;
  int success_ = 0;
  dui::SStatic* info_ = nullptr;
  dui::SProgress* progress_ = nullptr;
};

}  // namespace qr::launcher
