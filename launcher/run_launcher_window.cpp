#include "launcher/run_launcher_window.h"

#include <QApplication>
#include <QDir>
#include <memory>

#include "common/dui/app.h"
#include "common/dui/window_animate.h"
#include "common/win/folders.h"
#include "launcher/launcher_classes.h"
#include "launcher/launcher_wnd.h"
#include "launcher/toolkit_modules.h"

namespace qr::launcher {
namespace {

constexpr int kShowAnimationMs = 150;

int RunWindow(ToolkitModules& modules) {
  dui::SApplication app(modules.render(), QString::fromLatin1(kLauncherHostClass));
  RegisterLauncherClasses(app);
  std::shared_ptr<dui::IResProvider> package =
      modules.OpenZipPackage(QStringLiteral("zip"), QStringLiteral("ZIPUIRES"));
  if (!package) return 0;
  app.AddResProvider(package);
  app.LoadUiDef(QStringLiteral("uidef:xml_init"));

  CLauncherWnd window;
  if (!window.Create()) return 0;  // delivers WM_INITDIALOG, which starts the worker
  window.CenterWindow(&window);
  dui::AnimateWindow(&window, kShowAnimationMs, dui::AW_CENTER);
  if (window.IsWindowCreated()) {
    window.ShowWindow(dui::SW_SHOWNORMAL);
    app.Run(&window);
  }
  return window.success();
}

}  // namespace

int RunLauncherWindow(int& argc, char** argv) {
  // The launcher's folder is the current one from here on, for the installer too.
  QDir::setCurrent(QString::fromStdString(win::ExecutableFolder()));
  // Without the render or the image-decoder module there is no window to show; the
  // display is not even opened.
  auto modules = std::make_unique<ToolkitModules>();
  if (!modules->LoadEngines()) return 0;
  std::unique_ptr<QApplication> qt;
  if (!QCoreApplication::instance()) qt = std::make_unique<QApplication>(argc, argv);
  const int success = RunWindow(*modules);
  modules.reset();  // before the QApplication: nothing of the modules is in use any more
  return success;
}

}  // namespace qr::launcher
