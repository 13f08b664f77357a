#pragma once

#include <string>
#include <string_view>

namespace qr::net {

// The name every request carries: the executable's file name without folder and
// extension ("/opt/q/QuorinBarrageTool" -> "QuorinBarrageTool", "/x/tool.bin" -> "tool").
std::string UserAgentForExecutable(std::string_view executable_path);

}  // namespace qr::net
