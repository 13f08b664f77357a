// A held key on X11 comes, by default, as release/press pairs; the toolkit's mark for
// the repeats relies on seeing the press already queued behind the release, which a
// busy or loaded client does not always. Asking the X server for detectable auto-repeat
// leaves one release per hold, so a key-up is always the real one.
#pragma once

namespace qr::dui {

// No effect on other platforms (offscreen, Wayland) or without a display.
void MakeKeyRepeatsDetectable();

}  // namespace qr::dui
