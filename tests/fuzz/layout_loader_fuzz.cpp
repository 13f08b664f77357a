// The layout loader over any XML (a damaged or hand-edited layout, or one from a resource
// package): building the window and its controls from it never crashes, whatever the
// elements, attributes, sizes or nesting. The program's own controls are registered, as
// in the assistant; the window is destroyed again without being shown.
#include <QApplication>
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/controls/register.h"
#include "common/dui/app.h"
#include "common/dui/host_wnd.h"

using namespace qr;

namespace {

void StartToolkit() {
  static bool started = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "layout_loader_fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives for the process
    auto* app = new dui::SApplication(QStringLiteral("RERozivud"));
    controls::RegisterProgramControls(*app);
    return true;
  }();
  (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartToolkit();
  auto host = std::make_unique<dui::SHostWnd>();
  if (host->CreateFromXml(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))) {
    host->DestroyWindow();
  }
  host.reset();
  QCoreApplication::processEvents();
  return 0;
}
