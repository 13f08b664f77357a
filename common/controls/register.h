// Registers the program's own controls and skins with the toolkit under their XML tags:
// colorbtn, group2, edit2, tabctrl1 (controls); vscrollbar, colorskin, imglist2 (skins).
#pragma once

namespace qr::dui {
class SApplication;
}

namespace qr::controls {

// With replace == false an existing registration of a tag stays.
void RegisterProgramControls(dui::SApplication& app, bool replace = true);

}  // namespace qr::controls
