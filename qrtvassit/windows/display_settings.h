// The barrage window's display settings as the windows read them from the settings file:
// font size, font colour and opacity, with the defaults their first start writes. No Qt.
#pragma once

#include <string>

namespace qrba {

struct DisplaySettings {
  int font_size = 12;
  std::string font_colour = "#fdfdfd";
  int opacity = 100;  // "TransBack", percent
};

// Construction of the barrage window: "FrontSize" 0 becomes 12, a missing "TransBack"
// becomes 100 and an empty "FrontColor" becomes "#fdfdfd", each written back.
void WriteMissingDisplayDefaults();

// The current values. "TransBack" is taken into 0-100 here: the file is shared with the
// broadcaster program and can be edited by hand, and the alpha formulas assume a percent.
DisplaySettings ReadDisplaySettings();
int ReadOpacityPercent(int default_value);

// Constant window alpha for an opacity in percent: at start-up and after a settings change.
int StartupAlpha(int opacity_percent);
int ChangedAlpha(int opacity_percent);

}  // namespace qrba
