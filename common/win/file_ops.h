// Whole-file operations on paths (UTF-8): delete a file, mark a downloaded program
// runnable by its owner.
#pragma once

#include <string>

namespace qr::win {

// True when the file is gone afterwards (also when there was none).
bool DeleteFile(const std::string& path);

// Adds the owner's execute permission to a regular file; false when it is not one or
// the mode cannot be changed.
bool MakeFileExecutable(const std::string& path);

}  // namespace qr::win
