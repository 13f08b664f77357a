// Registers the toolkit's own control and skin classes under their XML tags.
#pragma once

namespace qr::dui {

class SApplication;
void RegisterBuiltinClasses(SApplication& app);

}  // namespace qr::dui
