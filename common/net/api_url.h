// Builds a web API request URL: base, endpoint path (ending in '?'), then the parameters
// in the endpoint's fixed order. Values are percent-encoded on the wire; the token is
// computed over the raw values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/net/api_token.h"

namespace qr::net {

class ApiUrl {
 public:
  // base: "http://host[:port]"; path: for example "/channels/channelDetail?".
  ApiUrl(std::string_view base, std::string_view path);

  // key_text exactly as the endpoint writes it, with or without its leading ampersand:
  // "cid=" or "&time=".
  ApiUrl& Add(std::string_view key_text, std::string_view value);
  // Decimal, with a minus sign when negative, no leading zeros.
  ApiUrl& Add(std::string_view key_text, int64_t value);

  // Appends "&token=" with MakeApiToken over every parameter added so far.
  ApiUrl& Sign(std::string_view salt);

  // The parameters with their raw values, in query order.
  const std::vector<ApiParam>& params() const { return params_; }
  // The narrow URL as sent.
  const std::string& text() const { return url_; }
  // The URL for the HTTP operations (ASCII after encoding, so every code page agrees).
  std::u16string Wide() const;

 private:
  std::string url_;
  std::vector<ApiParam> params_;
};

// "http://" + host (host or host:port).
std::string HttpBase(std::string_view host);

}  // namespace qr::net
