/*
 * Registers the launcher's custom controls and skins with the application under the tag names its
 * layout XML uses. Window classes and skin classes go through separate registration calls. Each
 * call passes the same false flag, so a tag that is already registered keeps its existing class.
 */
#include "launcher/launcher_classes.h"

#include "common/controls/color_button.h"
#include "common/controls/color_skin.h"
#include "common/controls/group2.h"
#include "common/controls/link2.h"
#include "common/controls/radio_box2.h"
#include "common/controls/real_wnd2.h"
#include "common/controls/skin_imglist2.h"
#include "common/controls/skin_vscrollbar.h"
#include "common/controls/skin_vscrollbar2.h"
#include "common/controls/slider_bar2.h"
#include "common/dui/app.h"

namespace qr::launcher {

void RegisterLauncherClasses(dui::SApplication& app) {
  // The named constant makes each call's boolean argument read as its meaning, and changing it
  // here affects all ten registrations.
  constexpr bool kKeepExisting = false;
  app.RegisterWindowClass<controls::SGroup2>(QStringLiteral("group2"), kKeepExisting);
  app.RegisterWindowClass<controls::SRadioBox2>(QStringLiteral("radio2"), kKeepExisting);
  app.RegisterWindowClass<controls::SColorButton>(QStringLiteral("colorbtn"), kKeepExisting);
  app.RegisterWindowClass<controls::SSliderBar2>(QStringLiteral("sliderbar2"), kKeepExisting);
  app.RegisterWindowClass<controls::SLink2>(QStringLiteral("link2"), kKeepExisting);
  app.RegisterWindowClass<controls::SRealWnd2>(QStringLiteral("realwnd2"), kKeepExisting);
  app.RegisterSkinClass<controls::SSkinVScrollbar>(QStringLiteral("vscrollbar"), kKeepExisting);
  app.RegisterSkinClass<controls::SSkinVScrollbar2>(QStringLiteral("vscrollbar2"), kKeepExisting);
  app.RegisterSkinClass<controls::SSkinImgList2>(QStringLiteral("imglist2"), kKeepExisting);
  app.RegisterSkinClass<controls::SScolorSkin>(QStringLiteral("colorskin"), kKeepExisting);
}

}  // namespace qr::launcher
