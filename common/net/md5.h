#pragma once

#include <string>
#include <string_view>

namespace qr::net {

// MD5 (RFC 1321) of the bytes as 32 lowercase hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace qr::net
