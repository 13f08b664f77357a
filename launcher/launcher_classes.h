// The control and skin classes the launcher's package may use, registered under their XML
// tags without replacing registrations already made.
#pragma once

namespace qr::dui {
class SApplication;
}

namespace qr::launcher {

void RegisterLauncherClasses(dui::SApplication& app);

}  // namespace qr::launcher
