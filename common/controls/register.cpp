/*
 * Registers seven classes with the application's factory under their XML tags: four window classes
 * and three skin classes. The replace flag is passed unchanged to each registration, so with false
 * any earlier class for a tag is kept.
 */
#include "common/controls/register.h"

#include "common/controls/color_button.h"
#include "common/controls/color_skin.h"
#include "common/controls/edit2.h"
#include "common/controls/group2.h"
#include "common/controls/skin_imglist2.h"
#include "common/controls/skin_vscrollbar.h"
#include "common/controls/tab_ctrl1.h"
#include "common/dui/app.h"

namespace qr::controls {

void RegisterProgramControls(dui::SApplication& app, bool replace) {
  app.RegisterWindowClass<SColorButton>(QStringLiteral("colorbtn"), replace);
  app.RegisterWindowClass<SGroup2>(QStringLiteral("group2"), replace);
  app.RegisterWindowClass<SEdit2>(QStringLiteral("edit2"), replace);
  app.RegisterWindowClass<STabCtrl1>(QStringLiteral("tabctrl1"), replace);
  app.RegisterSkinClass<SSkinVScrollbar>(QStringLiteral("vscrollbar"), replace);
  app.RegisterSkinClass<SScolorSkin>(QStringLiteral("colorskin"), replace);
  app.RegisterSkinClass<SSkinImgList2>(QStringLiteral("imglist2"), replace);
}

}  // namespace qr::controls
