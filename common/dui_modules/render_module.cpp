// The render module: a Qt render factory, without a decoder until one is handed to it.
#include "common/dui/module_object.h"
#include "common/dui/render_qt.h"

using namespace qr;

extern "C" __attribute__((visibility("default"))) bool SCreateInstance(void** object) {
  return dui::CreateModuleObject<dui::IRenderFactory, dui::QtRenderFactory>(object);
}
