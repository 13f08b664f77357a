/*
 * Builds a request URL alongside a list of raw parameters. Each Add appends the encoded value to
 * the URL and records the raw one; Sign hashes that list into a token parameter.
 */
#include "common/net/api_url.h"

#include "common/net/percent_encoding.h"
#include "common/win/text.h"

namespace qr::net {

ApiUrl::ApiUrl(std::string_view base, std::string_view path) : url_(base) { url_ += path; }

ApiUrl& ApiUrl::Add(std::string_view key_text, std::string_view value) {
  std::string_view key = key_text;
  // Only the list gets the stripped key: "&time=" is recorded as "time", while the URL receives
  // "&time=" as written.
  if (!key.empty() && key.front() == '&') key.remove_prefix(1);
  if (!key.empty() && key.back() == '=') key.remove_suffix(1);
  params_.emplace_back(std::string(key), std::string(value));
  url_ += key_text;
  url_ += PercentEncode(value);
  return *this;
}

ApiUrl& ApiUrl::Add(std::string_view key_text, int64_t value) {
  return Add(key_text, std::string_view(std::to_string(value)));
}

ApiUrl& ApiUrl::Sign(std::string_view salt) {
  const std::string token = MakeApiToken(params_, salt);
  return Add("&token=", std::string_view(token));
}

std::u16string ApiUrl::Wide() const { return win::AnsiToUtf16(url_); }

std::string HttpBase(std::string_view host) {
  std::string base = "http://";
  base += host;
  return base;
}

}  // namespace qr::net
