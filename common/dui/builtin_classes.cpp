/*
 * Fills the application's registries with the toolkit's controls and skins. The SApplication
 * constructor calls it, so these tags exist before any layout or UI definition is read.
 */
#include "common/dui/builtin_classes.h"

#include "common/dui/app.h"
#include "common/dui/button.h"
#include "common/dui/caption.h"
#include "common/dui/chat_edit.h"
#include "common/dui/combo_box.h"
#include "common/dui/edit.h"
#include "common/dui/group.h"
#include "common/dui/link.h"
#include "common/dui/list_view.h"
#include "common/dui/progress.h"
#include "common/dui/radio_box.h"
#include "common/dui/real_wnd.h"
#include "common/dui/skin_imglist.h"
#include "common/dui/skin_scrollbar.h"
#include "common/dui/slider.h"
#include "common/dui/split_wnd.h"
#include "common/dui/static_text.h"
#include "common/dui/tab_ctrl.h"

namespace qr::dui {

void RegisterBuiltinClasses(SApplication& app) {
  // Each registration uses replace, so an application that registers one of these tags later swaps
  // in its own class. Lookups ignore case.
  app.RegisterWindowClass<SWindow>(QStringLiteral("window"));
  app.RegisterWindowClass<SStatic>(QStringLiteral("text"));
  app.RegisterWindowClass<SImageWnd>(QStringLiteral("img"));
  // "button" and "imgbtn" differ: SButton takes tab focus and draws a face of its own when it has
  // no skin.
  app.RegisterWindowClass<SButton>(QStringLiteral("button"));
  app.RegisterWindowClass<SImageButton>(QStringLiteral("imgbtn"));
  app.RegisterWindowClass<SLink>(QStringLiteral("link"));
  app.RegisterWindowClass<SCaption>(QStringLiteral("caption"));
  app.RegisterWindowClass<SEdit>(QStringLiteral("edit"));
  app.RegisterWindowClass<SComboBox>(QStringLiteral("combobox"));
  app.RegisterWindowClass<SSliderBar>(QStringLiteral("sliderbar"));
  app.RegisterWindowClass<SProgress>(QStringLiteral("progress"));
  app.RegisterWindowClass<SGroup>(QStringLiteral("group"));
  app.RegisterWindowClass<STabCtrl>(QStringLiteral("tabctrl"));
  app.RegisterWindowClass<SSplitRow>(QStringLiteral("splitrow"));
  app.RegisterWindowClass<SSplitCol>(QStringLiteral("splitcol"));
  app.RegisterWindowClass<SListView>(QStringLiteral("listview"));
  app.RegisterWindowClass<SChatEdit>(QStringLiteral("chatedit"));
  app.RegisterWindowClass<SRadioBox>(QStringLiteral("radio"));
  app.RegisterWindowClass<SRealWnd>(QStringLiteral("realwnd"));

  app.RegisterSkinClass<SSkinImgList>(QStringLiteral("imglist"));
  // Both tags create the same skin class, so either one in a <skins> block gives an SSkinImgList.
  app.RegisterSkinClass<SSkinImgList>(QStringLiteral("imgframe"));
  app.RegisterSkinClass<SSkinScrollbar>(QStringLiteral("scrollbar"));
}

}  // namespace qr::dui
