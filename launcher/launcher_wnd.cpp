/*
 * Runs the DirectX window. The constructor fixes the worker starter and lets WM_CLOSE arrive from
 * other processes. WM_INITDIALOG finds the status line and the progress bar, points the
 * manual-download link at the help host and only then starts the worker with the window handle.
 * The worker reports through kDxStatusMessage, with the status kind in wParam and, while
 * downloading, the progress in lParam; each report replaces the status text. Only the
 * kDxInstallerEnded report can close the window with success, and only after a fresh presence
 * test.
 */
#include "launcher/launcher_wnd.h"

#include "common/dui/events.h"
#include "common/dui/link.h"
#include "common/dui/progress.h"
#include "common/dui/static_text.h"
#include "common/net/platform_settings.h"
#include "launcher/dx_check.h"
#include "launcher/dx_install_worker.h"
#include "launcher/dx_status.h"

namespace qr::launcher {

// Full-width commas (U+FF0C), ASCII dots.
QString DxDownloadingText() { return QStringLiteral("正在下载DirectX在线安装包"); }
QString DxDownloadedText() { return QStringLiteral("下载成功\uFF0C正在安装..."); }
QString DxDownloadFailedText() { return QStringLiteral("下载失败\uFF0C请选择手动下载..."); }
QString DxInstalledText() { return QStringLiteral("安装成功"); }
QString DxInstallFailedText() { return QStringLiteral("安装失败\uFF0C请选择手动下载..."); }

// A null starter means the real install worker; any other function given is called instead, with
// the window handle, at initialisation.
CLauncherWnd::CLauncherWnd(WorkerStarter start_worker)
    : dui::SHostWnd(QStringLiteral("LAYOUT:XML_LAUNCHERWND")),
      start_worker_(start_worker ? start_worker : &StartDxInstallWorker) {
  // Like any top-level window, it can be asked to close from outside (the session ending,
  // an uninstaller); closing it ends the launcher without starting anything.
  SetAcceptedFromOtherProcesses({win::WM_CLOSE});
}

bool CLauncherWnd::ProcessWindowMessage(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam,
                                        win::LRESULT& result) {
  switch (msg) {
    case win::WM_INITDIALOG:
      OnInitDialog();
      result = 0;
      return true;
    case win::WM_CLOSE:
      // Destroying leaves success_ as it was, so a close from outside before verification ends the
      // window with 0.
      DestroyWindow();
      result = 0;
      return true;
    case kDxStatusMessage:
      OnDxStatus(wparam, lparam);
      result = 0;
      return true;
    default:
      return dui::SHostWnd::ProcessWindowMessage(msg, wparam, lparam, result);
  }
}

bool CLauncherWnd::OnEvent(dui::SEvent& event) {
  if (event.type == dui::EventType::kClick) {
    if (event.name == u"launcher_close_btn") {
      DestroyWindow();
      return true;
    }
    if (event.name == u"launcher_min_btn") {
      // Minimising goes through WM_SYSCOMMAND, so the base window handles it like a system
      // minimise.
      SendMessage(win::WM_SYSCOMMAND, win::SC_MINIMIZE);
      return true;
    }
  }
  return dui::SHostWnd::OnEvent(event);
}

void CLauncherWnd::OnInitDialog() {
  info_ = FindChildByName2<dui::SStatic>(QStringLiteral("dx_Info"));
  progress_ = FindChildByName2<dui::SProgress>(QStringLiteral("dx_progress"));
  // The help page lives on the platform's help host (the web host unless configured).
  if (auto* link = FindChildByName2<dui::SLink>(QStringLiteral("dx_manual_link"))) {
    const std::string href = "http://" + net::LoadPlatformSettings().help_host + kHelpPagePath;
    link->SetAttribute(QStringLiteral("href"), QString::fromStdString(href));
  }
  // The worker starts only after info_ and progress_ are looked up, so its first report finds them
  // set. Either may be null when the layout lacks it, and SetInfo and OnDxStatus then skip it.
  start_worker_(GetHwnd());
}

void CLauncherWnd::SetInfo(const QString& text) {
  if (info_) info_->SetWindowText(text);
}

void CLauncherWnd::OnDxStatus(win::WPARAM status, win::LPARAM lparam) {
  switch (status) {
    case kDxDownloading:
      SetInfo(DxDownloadingText());
      // While downloading, lParam carries the bar's value; the cast keeps it as an int.
      if (progress_) progress_->SetValue(static_cast<int>(lparam));
      break;
    case kDxDownloaded:
      SetInfo(DxDownloadedText());
      break;
    case kDxDownloadFailed:
      SetInfo(DxDownloadFailedText());
      break;
    case kDxInstallerEnded:
      // The installer ending is not enough for success. The libraries must test present now;
      // otherwise the window stays open with the manual-download text.
      if (IsDirectX10Present()) {
        SetInfo(DxInstalledText());
        success_ = 1;
        // success_ is set before DestroyWindow, so success() read after the message loop sees 1.
        DestroyWindow();
      } else {
        SetInfo(DxInstallFailedText());
      }
      break;
    default:
      break;  // not a status of ours
  }
}

}  // namespace qr::launcher
