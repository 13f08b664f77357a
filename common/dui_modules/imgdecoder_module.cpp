// The image-decoder module: Qt's image readers.
#include "common/dui/module_object.h"
#include "common/dui/render_qt.h"

using namespace qr;

extern "C" __attribute__((visibility("default"))) bool SCreateInstance(void** object) {
  return dui::CreateModuleObject<dui::IImgDecoderFactory, dui::QtImgDecoderFactory>(object);
}
