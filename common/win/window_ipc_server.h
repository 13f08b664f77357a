// Internal: the socket through which other processes reach this process's windows.
#pragma once

namespace qr::win::detail {

// Listens while the process has windows and stops when it has none. Called by the
// registry after every change, outside its lock.
void UpdateWindowServer();

}  // namespace qr::win::detail
