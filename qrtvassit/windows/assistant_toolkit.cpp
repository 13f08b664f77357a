/*
 * Prepares a toolkit application for the assistant's UI. RegisterAssistantClasses maps markup tag
 * names to control and skin classes. AddAssistantResources then adds a resource package from a
 * root path and loads its UI definition.
 */
#include "qrtvassit/windows/assistant_toolkit.h"

#include <memory>

#include "common/controls/color_button.h"
#include "common/controls/color_skin.h"
#include "common/controls/edit2.h"
#include "common/controls/group2.h"
#include "common/controls/skin_imglist2.h"
#include "common/controls/skin_vscrollbar.h"
#include "common/controls/tab_ctrl1.h"
#include "common/dui/app.h"
#include "common/dui/chat_edit.h"
#include "common/dui/res_qt.h"

namespace qr::qrba {

void RegisterAssistantClasses(dui::SApplication& app) {
  app.RegisterWindowClass<controls::SColorButton>(QStringLiteral("colorbtn"));
  app.RegisterWindowClass<controls::SGroup2>(QStringLiteral("group2"));
  app.RegisterWindowClass<dui::SChatEdit>(QStringLiteral("chatedit"));
  app.RegisterWindowClass<controls::SEdit2>(QStringLiteral("edit2"));
  app.RegisterWindowClass<controls::STabCtrl1>(QStringLiteral("tabctrl1"));
  // The last three names register skin classes, not window classes.
  app.RegisterSkinClass<controls::SSkinVScrollbar>(QStringLiteral("vscrollbar"));
  app.RegisterSkinClass<controls::SScolorSkin>(QStringLiteral("colorskin"));
  app.RegisterSkinClass<controls::SSkinImgList2>(QStringLiteral("imglist2"));
}

bool AddAssistantResources(dui::SApplication& app, const QString& root) {
  auto package = std::make_shared<dui::QtResProvider>(root);
  // A package that fails to initialise is never added, and the result is false; otherwise the
  // result is whatever LoadUiDef returns.
  if (!package->Init()) return false;
  app.AddResProvider(package);
  return app.LoadUiDef(QStringLiteral("uidef:xml_init"));
}

}  // namespace qr::qrba
