// The time and token every signed web API request carries.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qr::net {

// (key, raw value) as the request sends it, before percent-encoding.
using ApiParam = std::pair<std::string, std::string>;

// Whole seconds since 1970-01-01 UTC in decimal.
std::string ApiTime();

// MD5 (lowercase hex) of the values of every parameter but "token", ordered by key
// descending byte by byte, concatenated, followed by the salt.
std::string MakeApiToken(const std::vector<ApiParam>& params, std::string_view salt);

}  // namespace qr::net
