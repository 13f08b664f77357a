// Names the function holding an address, from the symbol tables of the module's file
// (.symtab, else .dynsym), with C++ names demangled. Reads the file with plain system
// calls into fixed buffers: usable inside a fatal-signal handler.
#pragma once

#include <cstdint>

#include "common/win/fixed_text.h"
#include "common/win/loaded_modules.h"

namespace qr::win {

// False when the module's file cannot be read or no function symbol covers `address`
// (a run-time address inside `module`). On success `name` receives the function's name
// and `start` its run-time address.
bool LookUpSymbol(const LoadedModule& module, uintptr_t address, FixedText& name, uintptr_t* start);

// The readable form of a C++ symbol name ("ns::Fn(int)"); false (and nothing added)
// when `mangled` is not one. No allocation.
bool DemangleInto(const char* mangled, FixedText& out);

}  // namespace qr::win
