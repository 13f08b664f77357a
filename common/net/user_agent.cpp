#include "common/net/user_agent.h"

namespace qr::net {

std::string UserAgentForExecutable(std::string_view executable_path) {
  const size_t slash = executable_path.find_last_of('/');
  std::string_view name =
      slash == std::string_view::npos ? executable_path : executable_path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot is part of the name, not an extension.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

}  // namespace qr::net
