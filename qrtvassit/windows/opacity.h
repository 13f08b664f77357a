// The barrage window's constant alpha for an opacity in percent ("TransBack", read into
// 0-100 by ReadBarrageDisplaySettings): at start-up and after a settings change.
#pragma once

namespace qr::qrba {

constexpr int StartupAlpha(int opacity_percent) { return opacity_percent * 153 / 100 + 70; }
constexpr int ChangedAlpha(int opacity_percent) { return opacity_percent * 153 / 100 + 60; }

}  // namespace qr::qrba
