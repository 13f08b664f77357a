// libiberty's header declares basename() its own way; say the C library's is known.
#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

#include "common/win/symbol_lookup.h"

namespace qr::win {
namespace {

void AppendPiece(const char* piece, size_t length, void* out) {
  static_cast<FixedText*>(out)->Add(piece, length);
}

}  // namespace

bool DemangleInto(const char* mangled, FixedText& out) {
  if (mangled == nullptr || mangled[0] != '_' || mangled[1] != 'Z') return false;
  // The callback form works on the stack alone (the allocating form would use the heap).
  const size_t before = out.size();
  if (cplus_demangle_v3_callback(mangled, DMGL_PARAMS | DMGL_ANSI, AppendPiece, &out)) return true;
  if (out.size() != before) return true;  // partly written before failing: keep what came
  return false;
}

}  // namespace qr::win
