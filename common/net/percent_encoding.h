// Percent-encoding of query values and form fields, and its reverse.
#pragma once

#include <string>
#include <string_view>

namespace qr::net {

// Every byte except the unreserved ones (A-Z a-z 0-9 - . _ ~) becomes %XX (upper case),
// so a value can never add a parameter or end the query.
std::string PercentEncode(std::string_view raw);

// %XX becomes its byte; a '%' not followed by two hexadecimal digits stays as it is.
// With plus_as_space, '+' reads as a space (form and query convention).
std::string PercentDecode(std::string_view encoded, bool plus_as_space = true);

// For a URL handed to the transport: spaces, control bytes and bytes above 0x7E become
// %XX; everything else, including existing escapes, stays.
std::string EscapeUnsafeUrlBytes(std::string_view url);

}  // namespace qr::net
