/*
 * Builds the request time and the MD5 token that signs web API requests.
 */
#include "common/net/api_token.h"

#include <algorithm>
#include <ctime>

#include "common/net/md5.h"

namespace qr::net {

std::string ApiTime() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

std::string MakeApiToken(const std::vector<ApiParam>& params, std::string_view salt) {
  std::vector<const ApiParam*> signed_params;
  for (const ApiParam& p : params) {
    // A token already among the parameters is skipped, so signing again hashes the same set.
    if (p.first != "token") signed_params.push_back(&p);
  }
  // std::string compares as unsigned bytes (char_traits<char>::lt), as the rule wants.
  std::stable_sort(signed_params.begin(), signed_params.end(),
                   [](const ApiParam* a, const ApiParam* b) { return a->first > b->first; });
  // Example: b=2 and a=1 sort as b, a, giving "21" then the salt; equal keys keep their order
  // because the sort is stable.
  std::string text;
  for (const ApiParam* p : signed_params) text += p->second;
  text += salt;
  return Md5Hex(text);
}

}  // namespace qr::net
