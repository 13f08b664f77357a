// The per-user folder where processes of one user meet: window sockets and the lock
// files of named objects.
#pragma once

#include <string>

namespace qr::win {

// $XDG_RUNTIME_DIR/quorin when that variable names a folder of this user, else
// /tmp/quorin-run-<uid>, else (that name taken by another user) $HOME/.quorin-run.
// Created 0700; a folder owned by someone else, or one that is a symbolic link, is
// refused (empty result). Resolved on every call, since the
// environment decides it.
std::string RuntimeFolder();

// A sub-folder of the runtime folder, with the same checks; empty when refused.
std::string RuntimeSubfolder(const std::string& name);

}  // namespace qr::win
