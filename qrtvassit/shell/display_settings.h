// How chat lines and the barrage window look: font size, font colour and background
// opacity, kept in the settings file under "FrontSize", "FrontColor" and "TransBack".
// The barrage window reads them at construction and on message 3033; the settings dialog
// reads them when it opens. Both go through ReadBarrageDisplaySettings, so a hand-edited
// value can never reach markup or the window's alpha in a form they cannot use.
// Any thread; every call reads the file afresh.
#pragma once

#include <string>

#include "qrtvassit/shell/settings_store.h"

namespace qr::qrba {

struct BarrageDisplaySettings {
  int font_size = kDefaultFrontSize;            // points, more than 0
  std::string font_color = kDefaultFrontColor;  // "#rrggbb"
  int opacity = kDefaultTransBack;              // percent, 0..100
};

// The three keys as the windows use them:
// - "FrontSize": 0 (missing, zero or not a number) or less reads as 12;
// - "FrontColor": missing, empty or anything but "#" and six hexadecimal digits reads as
//   "#fdfdfd" (a stray quote in a hand-edited file would otherwise break every chat line);
// - "TransBack": missing (or -1) reads as 100; other values are taken into 0..100, so a
//   hand-edited 300 cannot turn the window nearly transparent.
BarrageDisplaySettings ReadBarrageDisplaySettings();

// What the barrage window writes when it is constructed: "FrontSize" = 12 when it reads 0,
// "TransBack" = 100 when it is missing (reads -1 with default -1), "FrontColor" = "#fdfdfd"
// when it is missing or empty. Stored values are otherwise left alone.
void WriteBarrageWindowDefaults();

// What the settings dialog writes when it opens: the same for "FrontColor" and
// "TransBack"; "FrontSize" is left as it is.
void WriteSettingsDialogDefaults();

}  // namespace qr::qrba
