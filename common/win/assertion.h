// Internal-invariant checks that name the source unit and the failed condition.
// A failed check is reported on stderr and the caller goes on (it usually bails out
// of the step); it never aborts a running program.
#pragma once

#include <cstdio>

namespace qr::win {

inline bool ReportAssertion(const char* unit, const char* condition, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed in %s: %s (%s:%d)\n", unit, condition, file, line);
  return false;
}

}  // namespace qr::win

// Evaluates to the condition's truth value, so callers can write `if (!QR_ASSERT(...)) return;`.
#define QR_ASSERT(unit, condition) \
  ((condition) ? true : ::qr::win::ReportAssertion(unit, #condition, __FILE__, __LINE__))

// The same check reported under a given condition text (where the condition is written
// differently here than the text the report must show).
#define QR_ASSERT_TEXT(unit, condition, text) \
  ((condition) ? true : ::qr::win::ReportAssertion(unit, text, __FILE__, __LINE__))
