// Where the launcher puts what it downloads: a folder of the temporary folder that only
// this user can write, so nobody else can leave a file or a link under the name the
// launcher is about to create, or swap the file between its check and its start.
#pragma once

#include <string>

namespace qr::launcher {

// "<temp>/QRLauncher-<uid>", created 0700 and checked to be this user's own folder that
// no one else can write; when that name is taken otherwise, a fresh folder of the same
// kind. Empty when none can be made.
std::string PrivateDownloadFolder();

}  // namespace qr::launcher
